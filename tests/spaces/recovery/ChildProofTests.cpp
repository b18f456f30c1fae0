#include <gtest/gtest.h>

#include "native/SpacesRuntime/journal/LocalRecoveryChildProof.h"
#include "native/SpacesRuntime/ledger/LocalRecoverySpaceBinding.h"
#include "tests/spaces/recovery/RecoveryFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using Stage = MoveDispatchTelemetry::Stage;

const BridgeMoveResult kClean{{"attempted", 1}, {"clean", 1}, {"token", 3}, {"bridgeVersion", 2}};

class ChildProofTest : public ReviewedRunTest {
protected:
    DurableJournal reopen(const std::filesystem::path& directory) const {
        return DurableJournal(directory, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
    }
};

TEST_F(ChildProofTest, TheRetainedReviewIsPinnedToTheJournalBytes) {
    EXPECT_EQ(LocalRecoveryChildProof::retainedReview(reopen(run()), selected, reviewPin), review);
    EXPECT_EQ(
        journalErrorOf([&] { LocalRecoveryChildProof::retainedReview(reopen(run()), platform::Uuid::random(), reviewPin); }),
        Case::invalidProof)
        << "another intent";
    EXPECT_EQ(journalErrorOf([&] { LocalRecoveryChildProof::retainedReview(reopen(run()), selected, review.sourceSHA256); }),
              Case::invalidProof)
        << "the pin of the bytes before the review";

    const Ledger same = Ledger::decode(readAll(journalFile()));
    writeFile(journalFile(), platform::JsonWriter::write(platform::JsonFields::parse(same.encode())) + " ");
    EXPECT_EQ(journalErrorOf([&] { LocalRecoveryChildProof::retainedReview(reopen(run()), selected, reviewPin); }),
              Case::invalidProof)
        << "the same content in other bytes";
}

TEST_F(ChildProofTest, ACompletedChildIsConfirmedRelinquishedAndReturnedClean) {
    const RecoveryChild made = child({Stage::notEntered, Stage::armed});
    const auto file = made.directory / DurableJournal::kFileName;
    EXPECT_EQ(journalErrorOf([&] { LocalRecoveryChildProof::completed(reopen(made.directory), made.intent, made.pin, move); }),
              Case::invalidProof)
        << "armed";

    placeInSim(scenario.first, scenario.d1);
    {
        DurableJournal journal(made.directory, JournalOpening::existingOnly, RunRetirementReceipts::check());
        journal.recordMoveDispatch(made.intent, Stage::returned, kClean);
        journal.reconcile(made.intent, snapshot(), kAuthority);
    }
    const std::string confirmed = digestOf(file);
    EXPECT_FALSE(LocalRecoveryChildProof::completed(reopen(made.directory), made.intent, confirmed, move))
        << "confirmed, not yet relinquished";
    DurableJournal(made.directory, JournalOpening::existingOnly, RunRetirementReceipts::check()).relinquishMove(made.intent);
    const std::string relinquished = digestOf(file);
    EXPECT_TRUE(LocalRecoveryChildProof::completed(reopen(made.directory), made.intent, relinquished, move));

    FreshLocalRestoreMove other = move;
    other.to = scenario.d3;
    EXPECT_EQ(
        journalErrorOf([&] { LocalRecoveryChildProof::completed(reopen(made.directory), made.intent, relinquished, other); }),
        Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { LocalRecoveryChildProof::completed(reopen(made.directory), made.intent, confirmed, move); }),
              Case::invalidProof)
        << "an older pin";
}

TEST_F(ChildProofTest, TheSpaceBindingPinsTwoOrdinaryDesktopsOfOneDisplay) {
    const auto reviewed = observe();
    const LocalRecoverySpaceBinding binding(move, reviewed);
    EXPECT_EQ(binding, (LocalRecoverySpaceBinding{Space{scenario.d2, 1, true}, Space{scenario.d1, 1, true}}));
    EXPECT_TRUE(binding.matches(move, reviewed.spaces));

    FreshLocalRestoreMove toFullscreen = move;
    toFullscreen.to = scenario.fullscreen;
    FreshLocalRestoreMove nowhere = move;
    nowhere.to = move.from;
    RawSpaceObservation onePass = reviewed;
    onePass.twoCompletePasses = false;
    RawSpaceObservation otherDisplay = reviewed;
    for (auto& space : otherDisplay.spaces) {
        if (space.id == move.to) space.display = 2;
    }
    EXPECT_EQ(journalErrorOf([&] { LocalRecoverySpaceBinding(toFullscreen, reviewed); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { LocalRecoverySpaceBinding(nowhere, reviewed); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { LocalRecoverySpaceBinding(move, onePass); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { LocalRecoverySpaceBinding(move, otherDisplay); }), Case::invalidProof);
}

}  // namespace
