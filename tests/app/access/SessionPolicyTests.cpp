#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "native/App/access/SessionFailureReason.h"
#include "native/App/access/SessionRecoveryGate.h"
#include "native/App/access/SessionReplayError.h"
#include "native/App/access/SessionReplayRetention.h"
#include "native/App/access/SetupAccessPolicy.h"

using namespace vantoro;

namespace {

constexpr int64_t kWall = 1'780'000'000'000;
constexpr double kElapsed = 5'000;

bool rollsBack(SessionReplayRetention& retention, int64_t wall, double elapsed) {
    const auto before = retention;
    try {
        retention.snapshot(wall, elapsed);
    } catch (const SessionReplayError& error) {
        EXPECT_EQ(error.which(), SessionReplayError::Case::clockRollback);
        EXPECT_EQ(retention, before) << "a refused snapshot changes nothing";
        return true;
    }
    return false;
}

TEST(SessionReplayRetentionTest, FirstSnapshotSetsAnchorsAndReturnsNothing) {
    SessionReplayRetention retention;
    EXPECT_TRUE(retention.snapshot(kWall, kElapsed).empty());
    EXPECT_EQ(retention.anchorWall, kWall);
    EXPECT_EQ(retention.anchorElapsed, kElapsed);
}

TEST(SessionReplayRetentionTest, ClocksMustAdvanceTogetherWithinFiveSeconds) {
    struct Case {
        int64_t wallAdvanceMs;
        double elapsedAdvance;
        bool refused;
    };
    const Case cases[] = {
        {55'000, 60, false}, {65'000, 60, false}, {54'999, 60, true}, {65'001, 60, true},
        {60'000, -0.001, true},  // elapsed below its anchor
    };
    for (const auto& c : cases) {
        SessionReplayRetention retention;
        retention.snapshot(kWall, kElapsed);
        EXPECT_EQ(rollsBack(retention, kWall + c.wallAdvanceMs, kElapsed + c.elapsedAdvance), c.refused)
            << c.wallAdvanceMs << " / " << c.elapsedAdvance;
    }
    SessionReplayRetention retention;
    EXPECT_TRUE(rollsBack(retention, kWall, std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(rollsBack(retention, 0, kElapsed));
    retention.floor = kWall;
    EXPECT_TRUE(rollsBack(retention, kWall, kElapsed)) << "a wall clock equal to the floor";
}

TEST(SessionReplayRetentionTest, EntryExpiresOnlyWhenBothDeadlinesPassAndRaisesTheFloor) {
    SessionReplayRetention retention;
    retention.snapshot(kWall, kElapsed);
    retention.retain("b-session", kWall + 10'000, kWall, kElapsed);
    retention.retain("a-session", kWall + 30'000, kWall, kElapsed);
    // Retained with an until already past: its elapsed deadline is now.
    retention.retain("c-session", kWall - 1, kWall, kElapsed);

    auto seen = retention.snapshot(kWall + 1, kElapsed);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (SessionReplayRetention::Seen{"a-session", kWall + 30'000}));
    EXPECT_EQ(seen[1], (SessionReplayRetention::Seen{"b-session", kWall + 10'000}));
    EXPECT_EQ(retention.floor, kWall - 1);

    // The wall clock is past b's deadline but the continuous clock is not (within tolerance): b stays.
    seen = retention.snapshot(kWall + 14'000, kElapsed + 9.5);
    EXPECT_EQ(seen.size(), 2u);
    seen = retention.snapshot(kWall + 14'000, kElapsed + 10);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].session, "a-session");
    EXPECT_EQ(retention.floor, kWall + 10'000);
}

TEST(SessionReplayRetentionTest, RetainingAgainKeepsTheLaterDeadlines) {
    SessionReplayRetention retention;
    retention.snapshot(kWall, kElapsed);
    retention.retain("s", kWall + 20'000, kWall, kElapsed);
    retention.retain("s", kWall + 5'000, kWall + 1'000, kElapsed + 1);
    EXPECT_EQ(retention.entries.at("s"), (SessionReplayRetention::Entry{kWall + 20'000, kElapsed + 20}));
}

TEST(SessionFailureReasonTest, OnlyKnownRawValuesMakeAReason) {
    EXPECT_EQ(sessionFailureReason(0), SessionFailureReason::other);
    EXPECT_EQ(sessionFailureReason(9), SessionFailureReason::captureSystemStopped);
    EXPECT_FALSE(sessionFailureReason(10));
    EXPECT_FALSE(sessionFailureReason(-1));
}

TEST(SessionRecoveryGateTest, NewerTicketsAndResetsInvalidateOlderOnes) {
    SessionRecoveryGate gate;
    const auto first = gate.nextTicket(4, 7);
    EXPECT_TRUE(gate.admits(first, 4, 7));
    EXPECT_FALSE(gate.admits(first, 4, 8));
    const auto second = gate.nextTicket(4, 7);
    EXPECT_FALSE(gate.admits(first, 4, 7));
    EXPECT_TRUE(gate.admits(second, 4, 7));
    gate.reset();
    EXPECT_FALSE(gate.admits(second, 4, 7));
    EXPECT_EQ(gate.attempts, 0);
}

TEST(SessionRecoveryGateTest, AttemptsStopAtThirtyWhileTheSerialGoesOnAndWraps) {
    SessionRecoveryGate gate;
    gate.serial = std::numeric_limits<uint64_t>::max() - 10;
    SessionRecoveryGate::Ticket ticket;
    for (int index = 0; index < 40; ++index) ticket = gate.nextTicket(1, 1);
    EXPECT_EQ(ticket.attempt, 30);
    EXPECT_EQ(ticket.serial, 29u);
}

TEST(SetupAccessPolicyTest, StepsAndStopFollowTheOwnersChoices) {
    SetupAccessPolicy policy;
    policy.firstInstall = true;
    policy.recordSetupStep(false, false);
    EXPECT_TRUE(policy.inProgress);
    EXPECT_EQ(policy.previousPermissionsGranted, false);
    EXPECT_FALSE(policy.firstInstall);

    SetupAccessPolicy ready;
    ready.recordSetupStep(true, true);
    EXPECT_FALSE(ready.inProgress);

    policy.stopAccess();
    EXPECT_TRUE(policy.explicitlyStopped);
    EXPECT_FALSE(policy.inProgress);
    policy.accessTurnedOn();
    EXPECT_FALSE(policy.explicitlyStopped);

    policy.pairingCancelled(false);
    EXPECT_TRUE(policy.pairingDismissed);
    policy.pairingStarted();
    EXPECT_FALSE(policy.pairingDismissed);
    policy.pairingCancelled(true);
    EXPECT_FALSE(policy.pairingDismissed);
}

}  // namespace
