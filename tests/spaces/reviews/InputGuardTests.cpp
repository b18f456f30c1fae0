#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuardScope.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/SystemClock.h"
#include "platform/mac/EventMonitors.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using NativeDesktopVisitReview::InputGuard;
using NativeDesktopVisitReview::InputGuardScope;

namespace {

class InputGuardTest : public VantoroTest {
protected:
    int32_t self() const { return static_cast<int32_t>(::getpid()); }
    int32_t other() {
        return simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    }
    void post(int32_t type, int32_t pid) {
        simulatedMac().transact([&](sim::SimState& state) { return state.postInputEvent(type, pid); });
    }
    void pause() { runTask(platform::Clock::current().pause(std::chrono::milliseconds(100))); }
    // Monitors this process has beyond those it had when the test began (a
    // guard released unfinished leaves its two for the rest of the process).
    size_t monitorsAdded() const { return platform::EventMonitors::installedCount() - tokensBefore_.size(); }
    // Removes what a guard released unfinished left, which the next case would otherwise meet.
    void removeAddedMonitors() const {
        for (const auto token : platform::EventMonitors::installedTokens()) {
            if (std::find(tokensBefore_.begin(), tokensBefore_.end(), token) == tokensBefore_.end()) {
                platform::EventMonitors::remove(token);
            }
        }
    }

private:
    std::vector<platform::EventMonitorToken> tokensBefore_ = platform::EventMonitors::installedTokens();
};

// The guard counts while the review waits: a real vantoro-sim child clicks
// while this process pauses on the system clock. A child that did not start
// or failed answers a count no single click can make; a click never counted
// answers 0 once the time is up.
QCoro::Task<uint64_t> epochAfterAClickDuringAPause(const InputGuardScope& guard) {
    constexpr auto kLimit = std::chrono::seconds(60);
    constexpr auto kTurn = std::chrono::milliseconds(10);
    auto& clock = platform::SystemClock::shared();
    const uint64_t deadline = clock.uptimeNanoseconds() + static_cast<uint64_t>(std::chrono::nanoseconds(kLimit).count());
    const auto timeLeft = [&] { return clock.uptimeNanoseconds() < deadline; };
    QProcess click;
    click.start(QString::fromStdString(simToolPath()), {"post-input-event", "1"});
    if (!click.waitForStarted()) co_return uint64_t{1000};
    // Short pauses until the child has clicked and ended.
    while (click.state() != QProcess::NotRunning && timeLeft()) {
        co_await clock.pause(kTurn);
        click.waitForFinished(0);
    }
    if (click.state() != QProcess::NotRunning || click.exitCode() != 0) co_return uint64_t{2000};
    // The click is taken in when a pause ends: the one in which the child ended may have ended first.
    while (guard.epoch() == 0 && timeLeft()) co_await clock.pause(kTurn);
    co_return guard.epoch();
}

TEST_F(InputGuardTest, AClickFromAnotherProcessDuringAPauseIsCounted) {
    InputGuardScope guard;
    EXPECT_EQ(guard.epoch(), 0u);
    EXPECT_EQ(runTask(epochAfterAClickDuringAPause(guard)), 1u);
    EXPECT_THROW(guard.requireNoInput<NativeSpaceFailure>(NativeSpaceFailure::Case::cancelled), NativeSpaceFailure);
    EXPECT_THROW(guard.requireNoInput<JournalError>(JournalError::Case::invalidProof), JournalError);
}

TEST_F(InputGuardTest, OnlyPressesDragsKeysAndScrollsCount) {
    // Left, right and other mouse down and dragged, key down, scroll wheel;
    // never mouse up (2, 4, 26), moved (5), key up (11), modifiers (12) or magnify (30).
    const std::set<int32_t> counted = {1, 3, 6, 7, 10, 22, 25, 27};
    const int32_t app = other();
    for (int32_t type = 1; type <= 63; ++type) {
        InputGuardScope guard;
        post(type, self());
        post(type, app);
        pause();
        EXPECT_EQ(guard.epoch(), counted.count(type) ? 2u : 0u) << "event type " << type;
    }
}

TEST_F(InputGuardTest, AFailedInstallLeavesNoMonitor) {
    simulatedMac().transact(
        [](sim::SimState& state) { SimScenario::addFault(state, "addGlobalMonitorForEvents", sim::FaultEffect::fail); });
    try {
        InputGuardScope guard;
        FAIL() << "the guard was installed";
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::unsupported);
        EXPECT_STREQ(failure.what(), "The required native desktop capability could not be verified.");
    }
    EXPECT_EQ(monitorsAdded(), 0u);

    simulatedMac().transact(
        [](sim::SimState& state) { SimScenario::addFault(state, "addLocalMonitorForEvents", sim::FaultEffect::fail); });
    EXPECT_THROW(InputGuard::install(), NativeSpaceFailure);
    EXPECT_EQ(monitorsAdded(), 0u);
}

TEST_F(InputGuardTest, FinishingRemovesTheMonitorsOnceAndForAll) {
    const auto guard = InputGuard::install();
    EXPECT_EQ(monitorsAdded(), 2u);
    guard->finish();
    guard->finish();
    EXPECT_EQ(monitorsAdded(), 0u);
    post(1, self());
    pause();
    EXPECT_EQ(guard->epoch(), 0u);

    {
        InputGuardScope scoped;
        EXPECT_EQ(monitorsAdded(), 2u);
    }
    EXPECT_EQ(monitorsAdded(), 0u) << "the scope finishes its guard";
}

TEST_F(InputGuardTest, AGuardReleasedUnfinishedLeavesHandlersThatDoNothing) {
    std::weak_ptr<InputGuard> weak;
    {
        const auto guard = InputGuard::install();
        weak = guard;
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(monitorsAdded(), 2u);
    // Their handlers find no guard: nothing is counted and nothing is touched.
    post(1, self());
    pause();
    EXPECT_TRUE(weak.expired());
    removeAddedMonitors();
}

}  // namespace
