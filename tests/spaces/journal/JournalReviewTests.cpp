#include <cctype>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "platform/encoding/Sha256.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/journal/JournalFixtures.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;

const LocalSpaceAuthority kLocal{7, 3};
const DurableJournal::StillValid kValid = [] { return true; };
const DurableJournal::StillValid kInvalid = [] { return false; };

// A single move of window 41 marked unknown, whose dispatch the bridge refused.
platform::Uuid refusedMove(DurableJournal& journal) {
    const auto id = journal.prepare(Command::move(window(41), 10, 11), desk(), kAuthority);
    journal.recordMoveQualification(id, Rect{100, 100, 800, 600}, std::nullopt, std::nullopt, std::nullopt);
    journal.markUnknown(id);
    journal.recordMoveQualification(id, std::nullopt, refusedResult(), std::nullopt, std::nullopt);
    return id;
}

// A create whose outcome is unknown, after one that was cancelled.
platform::Uuid unknownCreate(DurableJournal& journal) {
    journal.cancelPrepared(journal.prepare(Command::create(1), desk(), kAuthority));
    const auto id = journal.prepare(Command::create(1), desk(), kAuthority);
    journal.markUnknown(id);
    return id;
}

// Refused calls leave the file and the intents as they were.
void expectRefused(DurableJournal& journal, const std::function<void()>& act, Case expected, const std::string& what) {
    const std::string bytes = readAll(journal.file());
    const auto intents = journal.intents();
    EXPECT_EQ(journalErrorOf(act), expected) << what;
    EXPECT_EQ(readAll(journal.file()), bytes) << what;
    EXPECT_EQ(journal.intents(), intents) << what;
}

using JournalReviewTest = RunDirectoryTest;

TEST_F(JournalReviewTest, AMoveProvenNeverDispatchedSettlesItsRun) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto id = refusedMove(journal);
    const std::string source = readAll(journalFile());
    const auto receipt = journal.finishSetupNotDispatched(id, afterRefusal(), Rect{101, 99, 800, 600}, 0, kAuthority, std::nullopt, kValid);
    EXPECT_EQ(receipt.sourceJournal, source);
    EXPECT_EQ(receipt.missingHistoricalWindows, std::vector<Window>{window(43)});
    EXPECT_EQ(journal.intents().front().phase, IntentPhase::setupNotDispatched);
    EXPECT_EQ(journal.intents().front().setupNoDispatch, receipt);
    EXPECT_TRUE(journal.reviewedTerminal());
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::create(1), desk(), kAuthority); }), Case::unresolved);
    // The open rebuilds the receipt from the stored source and accepts it.
    EXPECT_TRUE(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).reviewedTerminal());
}

TEST_F(JournalReviewTest, SetupReviewRefusals) {
    struct Refusal {
        const char* what;
        std::function<platform::Uuid(DurableJournal&)> arrange;
        RawSpaceObservation observation;
        DurableJournal::StillValid stillValid;
        Case expected;
    };
    const Refusal refusals[] = {
        {"another id", [](auto& j) { refusedMove(j); return platform::Uuid::random(); }, afterRefusal(), kValid,
         Case::invalidProof},
        {"a move still prepared", [](auto& j) { return j.prepare(Command::move(window(41), 10, 11), desk(), kAuthority); },
         afterRefusal(), kValid, Case::invalidProof},
        {"a run of two intents",
         [](auto& j) {
             j.cancelPrepared(j.prepare(Command::create(1), desk(), kAuthority));
             return refusedMove(j);
         },
         afterRefusal(), kValid, Case::invalidProof},
        {"the window on its target", refusedMove, rawObservation(desk().spaces, {{window(41), {11}}, {window(42), {11}}}), kValid,
         Case::invalidProof},
        {"no longer valid", refusedMove, afterRefusal(), kInvalid, Case::unresolved},
    };
    int index = 0;
    for (const auto& r : refusals) {
        DurableJournal journal(freshRun("setup-" + std::to_string(index++)), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        const auto id = r.arrange(journal);
        expectRefused(journal, [&] { journal.finishSetupNotDispatched(id, r.observation, Rect{101, 99, 800, 600}, 0, kAuthority, std::nullopt, r.stillValid); },
                      r.expected, r.what);
    }
}

TEST_F(JournalReviewTest, AnUnknownCreateIsReviewedOrAbandoned) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    EXPECT_EQ(journalErrorOf([&] { journal.eligibleUnknownCreate(); }), Case::unresolved);
    const auto id = unknownCreate(journal);
    EXPECT_EQ(journal.eligibleUnknownCreate().id, id);
    // The new desktop 30 appeared between the two old ones.
    const auto observation = rawObservation({Space{10, 1, true}, Space{30, 1, true}, Space{11, 1, true}}, desk().membership);
    expectRefused(journal, [&] { journal.reviewUnknownCreate(id, observation, kLocal, kInvalid); }, Case::unresolved, "no longer valid");
    const auto review = journal.reviewUnknownCreate(id, observation, kLocal, kValid);
    EXPECT_EQ(review.space, 30u);
    EXPECT_EQ(journal.intents().back().localCreateReview, review);
    EXPECT_EQ(journal.intents().back().phase, IntentPhase::reviewedRelinquished);
    EXPECT_TRUE(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).reviewedTerminal());

    DurableJournal blind(freshRun("blind"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto abandoned = unknownCreate(blind);
    const auto abandonment = blind.abandonUnknownCreate(abandoned, std::nullopt, kLocal, kValid);
    EXPECT_EQ(abandonment.changedHistoricalWindows.size(), 3u);
    EXPECT_TRUE(DurableJournal(blind.directory(), JournalOpening::existingOnly, RunRetirementReceipts::check()).reviewedTerminal());
}

TEST_F(JournalReviewTest, CreateReviewsAcceptOnlyARunOfCreates) {
    const auto observation = rawObservation({Space{10, 1, true}, Space{11, 1, true}, Space{30, 1, true}}, desk().membership);
    DurableJournal confirmedBeside(freshRun("confirmed"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto first = confirmedBeside.prepare(Command::create(1), desk(), kAuthority);
    confirmedBeside.markUnknown(first);
    confirmedBeside.reconcile(first, Snapshot{observation.spaces, desk().membership}, kAuthority);
    const auto second = confirmedBeside.prepare(Command::create(1), Snapshot{observation.spaces, desk().membership}, kAuthority);
    confirmedBeside.markUnknown(second);
    expectRefused(confirmedBeside, [&] { confirmedBeside.eligibleUnknownCreate(); }, Case::invalidProof, "a confirmed create beside");
    expectRefused(confirmedBeside, [&] { confirmedBeside.abandonUnknownCreate(second, std::nullopt, kLocal, kValid); },
                  Case::invalidProof, "abandoning beside a confirmed create");

    DurableJournal withFrame(freshRun("frame"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    withFrame.prepareFrame(window(41), 10, Rect{0, 0, 800, 600}, Rect{0, 0, 900, 600});
    const auto create = withFrame.prepare(Command::create(1), desk(), kAuthority);
    withFrame.markUnknown(create);
    expectRefused(withFrame, [&] { withFrame.reviewUnknownCreate(create, observation, kLocal, kValid); }, Case::invalidProof,
                  "a run with a frame intent");

    DurableJournal move(freshRun("move"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto id = refusedMove(move);
    expectRefused(move, [&] { move.eligibleUnknownCreate(); }, Case::invalidProof, "an unknown move");
    expectRefused(move, [&] { move.abandonUnknownCreate(id, std::nullopt, kLocal, kValid); }, Case::invalidProof, "abandoning a move");
}

TEST_F(JournalReviewTest, AnUnknownReverseIsReviewedAndRelinquishesTheRunsMoves) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot home = desk();
    const Snapshot out = movedTo(movedTo(home, window(41), 11), window(42), 10);
    const auto first = journal.prepare(Command::move(window(41), 10, 11), home, kAuthority);
    journal.markUnknown(first);
    journal.reconcile(first, movedTo(home, window(41), 11), kAuthority);
    const auto second = journal.prepare(Command::move(window(42), 11, 10), movedTo(home, window(41), 11), kAuthority);
    journal.markUnknown(second);
    journal.reconcile(second, out, kAuthority);
    const auto back = journal.prepare(Command::move(window(41), 11, 10), out, kAuthority, first);
    journal.markUnknown(back);

    const auto observation = rawObservation(home.spaces, out.membership);
    std::string digest = platform::Sha256::hex(readAll(journalFile()));
    std::string upper = digest;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expectRefused(journal, [&] { journal.reviewUnknownReverse(back, upper, observation, kLocal, kValid); }, Case::invalidProof,
                  "an upper-case digest");
    expectRefused(journal, [&] { journal.reviewUnknownReverse(back, platform::Sha256::hex("other"), observation, kLocal, kValid); },
                  Case::invalidProof, "another journal's digest");
    expectRefused(journal, [&] { journal.reviewUnknownReverse(back, digest, observation, kLocal, kInvalid); }, Case::unresolved,
                  "no longer valid");

    const auto review = journal.reviewUnknownReverse(back, digest, observation, kLocal, kValid);
    EXPECT_EQ(review.freshMoves, (std::vector<FreshLocalRestoreMove>{{window(41), 11, 10}, {window(42), 10, 11}}));
    const auto intents = journal.intents();
    EXPECT_EQ(intents[0].relinquished, true);
    EXPECT_EQ(intents[1].relinquished, true);
    EXPECT_EQ(intents[2].phase, IntentPhase::reviewedRelinquished);
    EXPECT_FALSE(intents[2].relinquished.has_value());
    EXPECT_TRUE(journal.reviewedTerminal());
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).intents(), intents);
}

}  // namespace
