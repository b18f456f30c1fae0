#include <gtest/gtest.h>

#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "tests/spaces/recovery/RecoveryFixtures.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

// The recovery move of a fresh child run: the editor's first window, now on
// desktop 2, goes back to desktop 1.
class RecoveryMoveSessionTest : public RecoveryScenarioTest {
protected:
    void SetUp() override {
        RecoveryScenarioTest::SetUp();
        std::filesystem::create_directories(RunPaths::rootLocation().parent_path());
        placeInSim(scenario.first, scenario.d2);
        child = NativeSpaceStorage::newRun();
        move = FreshLocalRestoreMove{scenario.editorWindow(scenario.first), scenario.d2, scenario.d1};
    }

    std::exception_ptr moveBack(NativeSpacesSession& session, NativeSpacesSession::LocalAuthority authority) {
        const LocalRecoverySpaceBinding binding(move, observe());
        try {
            runTask(session.moveForLocalRecovery(move, binding, std::move(authority)));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    static std::optional<LocalSpaceAuthority> local() { return LocalSpaceAuthority{1, 1}; }
    std::vector<Intent> journaled() const {
        const DurableJournal journal(child, JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        return journal.intents();
    }

    std::filesystem::path child;
    FreshLocalRestoreMove move;
};

TEST_F(RecoveryMoveSessionTest, RefusesWithoutAuthorityOrOnAJournalItDidNotCreate) {
    NativeSpacesSession session(child, NativeSpacePolicy::ownerQualification);
    auto failure = moveBack(session, [] { return std::optional<LocalSpaceAuthority>{}; });
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), NativeSpaceFailure);
    EXPECT_TRUE(journaled().empty());
    // A second session over the same run opens an existing journal: not a fresh child.
    NativeSpacesSession reopened(child, NativeSpacePolicy::ownerQualification);
    failure = moveBack(reopened, &local);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), NativeSpaceFailure);
    EXPECT_TRUE(journaled().empty());
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d2});
}

TEST_F(RecoveryMoveSessionTest, AWindowMovedBetweenTheAdmissionsStaysUnknownWithItsLeaseCleared) {
    NativeSpacesSession session(child, NativeSpacePolicy::ownerQualification);
    // The binding's observation takes two window lists and the first admission
    // two more; the window leaves before the second admission reads it.
    fault("windowList", sim::FaultEffect::mutate,
          nlohmann::json::array({{{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d3}}}), 4);
    const auto failure = moveBack(session, &local);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), JournalError);
    const auto intents = journaled();
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents.front().phase, IntentPhase::effectUnknown);
    ASSERT_TRUE(intents.front().moveDispatch);
    EXPECT_EQ(intents.front().moveDispatch->stage, MoveDispatchTelemetry::Stage::notEntered);
    EXPECT_FALSE(intents.front().compatLease);
    EXPECT_TRUE(session.awaitingReview());
    EXPECT_FALSE(session.complete());
    EXPECT_EQ(spacesOfWindow(scenario.first), std::set<uint64_t>{scenario.d3});
}

TEST_F(RecoveryMoveSessionTest, AMoveAppliedLateIsProvenOnALaterReadback) {
    NativeSpacesSession session(child, NativeSpacePolicy::ownerQualification);
    fault("bridgedMovePerform", sim::FaultEffect::fail);
    // The window server applies the move only while a later read-back reads.
    fault("windowList", sim::FaultEffect::mutate,
          nlohmann::json::array({{{"command", "moveWindowToSpace"}, {"window", scenario.first}, {"space", scenario.d1}}}), 24);
    const auto failure = moveBack(session, &local);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    const auto intents = journaled();
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents.front().phase, IntentPhase::confirmed);
    EXPECT_EQ(intents.front().relinquished, true);
    // The bridge sent the move (it refuses one whose window already left `from`).
    ASSERT_TRUE(intents.front().moveDispatch && intents.front().moveDispatch->result);
    EXPECT_EQ(intents.front().moveDispatch->result->at("attempted"), 1);
    EXPECT_TRUE(session.complete());
    EXPECT_FALSE(session.awaitingReview());
}

}  // namespace
}  // namespace vantoro::testing
