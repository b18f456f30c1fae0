#include <gtest/gtest.h>

#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Action = NativeSpacesSession::LocalAction;
using Case = NativeSpaceFailure::Case;

const LocalSpaceAuthority kLocal{5, 2};

// A run whose desktop creation on display 1 was pressed and never proven, as
// a crash or a failed proof leaves it: the create is journaled unknown from
// the desktop as it was, and a session opened over the run starts held.
class CreateReviewTest : public AdapterScenarioTest {
protected:
    void SetUp() override {
        AdapterScenarioTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        {
            NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
            DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
            createID = journal.prepare(Command::create(1), adapter.snapshot(), Authority{1, 1, true});
            journal.markUnknown(createID);
        }
        session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    }

    template <typename Record>
    std::optional<NativeSpaceFailure> refusalOf(QCoro::Task<Record> task) {
        const std::string before = readAll(journalFile());
        try {
            runTask(std::move(task));
        } catch (const NativeSpaceFailure& failure) {
            EXPECT_EQ(readAll(journalFile()), before);
            EXPECT_TRUE(session->awaitingReview());
            return failure;
        }
        return std::nullopt;
    }
    nlohmann::json storedCreate() const { return nlohmann::json::parse(readAll(journalFile())).at("intents").at(0); }
    void reopenValidates() const {
        EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()));
    }

    platform::Uuid createID;
    std::unique_ptr<NativeSpacesSession> session;
    NativeSpacesSession::LocalAuthority local = [] { return kLocal; };
};

TEST_F(CreateReviewTest, AnUnprovenCreateIsAbandonedOnceAndTheRunValidatesAfterwards) {
    EXPECT_TRUE(session->awaitingReview());
    EXPECT_EQ(session->eligibleLocalCreateReview().id, createID);
    const auto preview = session->previewLocalCreateAbandonment(kLocal);
    EXPECT_TRUE(preview.observation.has_value());
    EXPECT_TRUE(preview.changedHistoricalWindows.empty());  // nothing moved meanwhile

    const auto record = runTask(session->abandonLocalCreate(createID, Action::authorized, local));
    EXPECT_EQ(record, preview);
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_FALSE(session->complete());
    const auto stored = storedCreate();
    EXPECT_EQ(stored.at("phase"), "reviewedRelinquished");
    EXPECT_EQ(stored.at("localCreateAbandonment").at("historicalOutcome"), "unknown");
    reopenValidates();

    // Settled once: a second abandonment finds nothing to settle and writes nothing.
    const std::string settled = readAll(journalFile());
    EXPECT_THROW(runTask(session->abandonLocalCreate(createID, Action::authorized, local)), JournalError);
    EXPECT_EQ(readAll(journalFile()), settled);
    NativeSpacesSession reopened(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_THROW(runTask(reopened.abandonLocalCreate(createID, Action::authorized, local)), JournalError);
    EXPECT_EQ(readAll(journalFile()), settled);
}

TEST_F(CreateReviewTest, ACreateThatMadeItsDesktopIsProvenAndRecorded) {
    const uint64_t created =
        simulatedMac().transact([](sim::SimState& state) { return state.addSpace(1, sim::SpaceType::ordinary); });
    const auto preview = session->previewLocalCreateReview(kLocal);
    EXPECT_EQ(preview.space, created);
    EXPECT_TRUE(preview.missingWindows.empty());

    const auto record = runTask(session->acknowledgeLocalCreateReview(preview, Action::authorized, local));
    EXPECT_EQ(record, preview);
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_EQ(storedCreate().at("localCreateReview").at("space"), created);
    reopenValidates();
}

TEST_F(CreateReviewTest, RecordingsRefuseWhatTheUserDidNotSeeOrAuthorize) {
    const uint64_t created =
        simulatedMac().transact([](sim::SimState& state) { return state.addSpace(1, sim::SpaceType::ordinary); });
    const auto review = session->previewLocalCreateReview(kLocal);
    ASSERT_EQ(review.space, created);
    const auto abandon = [&](platform::Uuid id, Action action, NativeSpacesSession::LocalAuthority authority) {
        return refusalOf(session->abandonLocalCreate(id, action, std::move(authority)));
    };
    const auto acknowledge = [&](Action action, NativeSpacesSession::LocalAuthority authority) {
        return refusalOf(session->acknowledgeLocalCreateReview(review, action, std::move(authority)));
    };
    // Input during the pause: the first reading is the one the user acted under.
    const auto inputDuringPause = [] {
        return [calls = 0]() mutable -> std::optional<LocalSpaceAuthority> {
            return ++calls == 1 ? kLocal : LocalSpaceAuthority{kLocal.generation, kLocal.inputEpoch + 1};
        };
    };

    EXPECT_EQ(abandon(createID, Action::notAuthorized, local)->value(), Case::cancelled);
    EXPECT_EQ(abandon(createID, Action::authorized, [] { return std::optional<LocalSpaceAuthority>{}; })->value(),
              Case::cancelled);
    EXPECT_EQ(abandon(platform::Uuid::random(), Action::authorized, local)->value(), Case::identityChanged);
    EXPECT_EQ(abandon(createID, Action::authorized, inputDuringPause())->value(), Case::cancelled);
    EXPECT_EQ(acknowledge(Action::notAuthorized, local)->value(), Case::cancelled);
    EXPECT_EQ(acknowledge(Action::authorized, inputDuringPause())->value(), Case::cancelled);

    // The desktop changed after the review was shown: another window appeared.
    change([&](sim::SimState& state) { SimScenario::addWindow(state, scenario.editor, {scenario.d2}, {5, 5, 300, 300}); });
    EXPECT_EQ(acknowledge(Action::authorized, local)->value(), Case::identityChanged);
    EXPECT_EQ(storedCreate().at("phase"), "effectUnknown");
}

}  // namespace
