#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/canvas/PhysicalFitRestoreWait.h"

using namespace vantoro;
using Restore = PhysicalFitRestore;
using Trigger = Restore::Trigger;
using Reasons = Restore::FallbackReasons;
using Wait = PhysicalFitRestoreWait;
using Decision = Wait::Decision;
using Json = Restore::Dictionary;

namespace {

const std::string kSession = "session-000000000000000001";
const Json kVirtual = {
    {"virtual", true}, {"scale", 2}, {"width", 1170}, {"height", 2532}, {"requestId", "viewer-request-0000001"}};

// How many of `count` local-input fallbacks in a row, each taken, still give a trigger.
int restoresGranted(Restore& restore, int count, Reasons reasons) {
    int granted = 0;
    for (int index = 0; index < count; ++index) {
        if (restore.fallback(kVirtual, kSession, reasons) && restore.take(kSession)) ++granted;
    }
    return granted;
}

}  // namespace

TEST(PhysicalFitRestoreTest, TriggerFollowsTheReasons) {
    struct Case {
        const char* name;
        Reasons reasons;
        std::optional<Trigger> trigger;
    };
    const Case cases[] = {
        {"started locked", {.startedLocked = true, .cancelledByLocalInput = true}, Trigger::unlock},
        {"local input", {.cancelledByLocalInput = true, .firstPicture = true}, Trigger::localInputQuiet},
        {"first picture", {.firstPicture = true}, Trigger::firstPicture},
        {"first picture of a failed restore", {.firstPicture = true, .restoreFailed = true}, Trigger::localInputQuiet},
        {"failed restore", {.restoreFailed = true}, Trigger::localInputQuiet},
        {"no reason", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        Restore restore;
        EXPECT_EQ(restore.fallback(kVirtual, kSession, c.reasons), c.trigger) << c.name;
        EXPECT_EQ(restore.pending.has_value(), c.trigger.has_value()) << c.name;
        if (restore.pending) {
            EXPECT_EQ(restore.pending->trigger, *c.trigger) << c.name;
        }
    }
}

TEST(PhysicalFitRestoreTest, OnlyAVirtualRequestOfASessionIsRestored) {
    const std::pair<const char*, Json> requests[] = {
        {"virtual absent", Json{{"scale", 2}}},
        {"virtual a string", Json{{"virtual", "true"}}},
        {"virtual false", Json{{"virtual", false}}},
    };
    for (const auto& [name, display] : requests) {
        Restore restore;
        restore.pending = Restore::Pending{kSession, kVirtual, Trigger::unlock};
        EXPECT_EQ(restore.fallback(display, kSession, {.firstPicture = true}), std::nullopt) << name;
        EXPECT_EQ(restore.pending, std::nullopt) << name << ": an earlier pending restore is dropped";
    }
    Restore restore;
    EXPECT_EQ(restore.fallback(kVirtual, "", {.firstPicture = true}), std::nullopt);
}

TEST(PhysicalFitRestoreTest, LockedScreenKeepsTheRestoreForTheUnlock) {
    Restore restore;
    EXPECT_EQ(restore.fallback(kVirtual, kSession, {.locked = true, .firstPicture = true}), std::nullopt);
    ASSERT_TRUE(restore.pending);
    EXPECT_EQ(restore.pending->trigger, Trigger::unlock);
    EXPECT_EQ(restore.pending->session, kSession);
    Json expected = kVirtual;
    expected["requestId"] = "";
    EXPECT_EQ(restore.pending->display, expected) << "the restore answers no viewer request";
    EXPECT_EQ(restore.take(kSession), expected);
    EXPECT_EQ(restore.pending, std::nullopt);
}

TEST(PhysicalFitRestoreTest, TwoRestoresPerSessionPlusEightLocalInputRefunds) {
    Restore restore;
    EXPECT_EQ(restoresGranted(restore, 3, {.firstPicture = true}), 2);
    EXPECT_EQ(restore.fallback(kVirtual, kSession, {.restoreFailed = true}), std::nullopt) << "attempts used up";

    Restore refunded;
    EXPECT_EQ(restoresGranted(refunded, 12, {.cancelledByLocalInput = true}), 10) << "2 attempts and 8 refunds";
    EXPECT_EQ(refunded.localInputRetries, 8);

    // Another session starts its own count.
    EXPECT_EQ(refunded.fallback(kVirtual, "session-000000000000000002", {.firstPicture = true}), Trigger::firstPicture);
    EXPECT_EQ(std::tie(refunded.attempts, refunded.localInputRetries), std::make_tuple(0, 0));
}

TEST(PhysicalFitRestoreTest, TakeServesOnlyItsOwnSessionAndAlwaysDrops) {
    Restore restore;
    ASSERT_TRUE(restore.fallback(kVirtual, kSession, {.firstPicture = true}));
    EXPECT_EQ(restore.take("session-000000000000000002"), std::nullopt);
    EXPECT_EQ(restore.pending, std::nullopt);
    EXPECT_EQ(restore.take(kSession), std::nullopt) << "nothing left to take";
    EXPECT_EQ(restore.attempts, 0);

    ASSERT_TRUE(restore.fallback(kVirtual, kSession, {.firstPicture = true}));
    restore.cancelPending();
    EXPECT_EQ(restore.take(kSession), std::nullopt);
}

TEST(PhysicalFitRestoreTest, TriggerRawValuesAreDiagnosticCodes) {
    EXPECT_EQ(Restore::triggerOf(1), Trigger::unlock);
    EXPECT_EQ(Restore::triggerOf(2), Trigger::localInputQuiet);
    EXPECT_EQ(Restore::triggerOf(3), Trigger::firstPicture);
    EXPECT_EQ(Restore::triggerOf(0), std::nullopt);
    EXPECT_EQ(Restore::triggerOf(4), std::nullopt);
}

namespace {

struct Tick {
    double now;
    uint64_t epoch;
    Wait::Front front = Wait::Front::otherApp;
};

// The first decision that is not `wait`, with its time; `wait` at the last tick otherwise.
std::pair<Decision, double> firstDecision(Trigger trigger, const std::vector<Tick>& ticks) {
    Wait wait(trigger, ticks.front().now);
    for (const auto& tick : ticks) {
        const Decision decision = wait.observe(tick.now, tick.epoch, tick.front);
        if (decision != Decision::wait) return {decision, tick.now};
    }
    return {Decision::wait, ticks.back().now};
}

// Ticks every 250 ms from `from` to `to`; the epoch moves every `inputEvery` seconds until
// `inputUntil`, and the login window is in front from `loginFrom` on.
std::vector<Tick> ticks(double from, double to, double inputEvery, double inputUntil, double loginFrom = 1e9) {
    std::vector<Tick> result;
    for (int step = 0; from + step * 0.25 <= to + 1e-9; ++step) {
        const double now = from + step * 0.25;
        const uint64_t epoch = inputEvery > 0 ? uint64_t(std::min(now, inputUntil) / inputEvery) : 0;
        result.push_back({now, epoch, now >= loginFrom ? Wait::Front::loginWindow : Wait::Front::otherApp});
    }
    return result;
}

}  // namespace

TEST(PhysicalFitRestoreWaitTest, QuietTimesAndTimeOutsByTrigger) {
    struct Case {
        const char* name;
        Trigger trigger;
        std::vector<Tick> ticks;
        Decision decision;
        double at;
    };
    const Case cases[] = {
        {"unlock after 1 s of quiet", Trigger::unlock, ticks(100, 110, 0, 0), Decision::go, 101},
        {"unlock with input every 0.5 s goes at 12 s", Trigger::unlock, ticks(100, 115, 0.5, 1e9), Decision::go, 112},
        {"unlock times out behind the login window", Trigger::unlock, ticks(100, 115, 0.5, 1e9, 111), Decision::giveUp, 112},
        {"login window restarts the quiet period", Trigger::unlock, ticks(100, 115, 0, 0, 100.5), Decision::giveUp, 112},
        {"first picture 0.3 s after the last input",
         Trigger::firstPicture,
         {{0, 1}, {1, 2}, {1.25, 2}, {1.29, 2}, {1.3, 2}},
         Decision::go,
         1.3},
        {"first picture times out at 8 s", Trigger::firstPicture, ticks(100, 110, 0.25, 1e9), Decision::go, 108},
        {"local input waits as long as input goes on", Trigger::localInputQuiet, ticks(100, 400, 0.5, 1e9), Decision::wait, 400},
        {"local input quiet for 3 s", Trigger::localInputQuiet, ticks(100, 400, 0.5, 150), Decision::go, 153},
        {"local input never goes behind the login window", Trigger::localInputQuiet, ticks(100, 400, 0, 0, 101), Decision::wait,
         400},
    };
    for (const auto& c : cases) {
        const auto [decision, at] = firstDecision(c.trigger, c.ticks);
        EXPECT_EQ(decision, c.decision) << c.name;
        EXPECT_DOUBLE_EQ(at, c.at) << c.name;
    }
}

TEST(PhysicalDisplayRecoveryPolicyTest, CanvasAndCaptureFailuresKeepLaterRequestsPhysical) {
    using Session = PhysicalDisplayRecoveryPolicy::Session;
    PhysicalDisplayRecoveryPolicy policy;
    EXPECT_EQ(policy.resolve(kVirtual), kVirtual);
    for (int64_t raw = 0; raw <= 9; ++raw) {
        PhysicalDisplayRecoveryPolicy noted;
        const auto reason = *sessionFailureReason(raw);
        noted.noteSessionFailure(reason);
        const bool physical = reason == SessionFailureReason::canvasContainment ||
                              reason == SessionFailureReason::canvasTransition ||
                              reason == SessionFailureReason::captureFailure || reason == SessionFailureReason::captureStart;
        EXPECT_EQ(noted.originalOnly, physical) << raw;
    }

    policy.noteSessionFailure(SessionFailureReason::captureStart);
    policy.beginSignedSession();
    EXPECT_TRUE(policy.originalOnly) << "a signed session's beginning leaves the flag to the capture start";
    Json physical = kVirtual;
    physical["virtual"] = false;
    EXPECT_EQ(policy.resolve(kVirtual), physical);
    EXPECT_EQ(policy.preparationDisplay(kVirtual, Session::continuing), physical);
    EXPECT_EQ(policy.preparationDisplay(kVirtual, Session::fresh), kVirtual);
    policy.noteSessionFailure(SessionFailureReason::browserStop);
    EXPECT_TRUE(policy.originalOnly) << "another reason does not clear it";
}
