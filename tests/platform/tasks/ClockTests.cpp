#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainQueue.h"
#include "platform/tasks/MainTask.h"
#include "platform/tasks/PauseState.h"
#include "platform/tasks/SystemClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

using namespace std::chrono_literals;
using vantoro::platform::CancellationError;
using vantoro::platform::CancellationToken;
using vantoro::platform::Clock;
using vantoro::platform::MainTask;
using vantoro::testing::runTask;

namespace {

class ClockTest : public vantoro::testing::VantoroTest {};

QCoro::Task<bool> waitWithDeadline(std::chrono::seconds deadline, bool& gaveUp) {
    co_await Clock::current().pause(deadline);
    gaveUp = true;
    co_return gaveUp;
}

TEST_F(ClockTest, LongDeadlineElapsesOnVirtualTimeWithoutWaiting) {
    const auto realStart = std::chrono::steady_clock::now();
    const uint64_t start = Clock::current().uptimeNanoseconds();
    const int64_t wallStart = Clock::current().wallMilliseconds();
    bool gaveUp = false;
    EXPECT_TRUE(runTask(waitWithDeadline(120s, gaveUp)));
    EXPECT_EQ(Clock::current().uptimeNanoseconds() - start, 120'000'000'000ULL);
    EXPECT_EQ(Clock::current().wallMilliseconds() - wallStart, 120'000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 5s);
}

QCoro::Task<void> record(std::vector<int>& order, int label, std::chrono::milliseconds delay) {
    co_await Clock::current().pause(delay);
    order.push_back(label);
}

QCoro::Task<void> runConcurrently(std::vector<int>& order) {
    auto slow = record(order, 3, 300ms);
    auto fast = record(order, 1, 100ms);
    auto middle = record(order, 2, 200ms);
    co_await std::move(slow);
    co_await std::move(fast);
    co_await std::move(middle);
}

TEST_F(ClockTest, ConcurrentPausesResumeInDeadlineOrder) {
    std::vector<int> order;
    const uint64_t start = clock().uptimeNanoseconds();
    runTask(runConcurrently(order));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock().uptimeNanoseconds() - start, 300'000'000ULL);
}

QCoro::Task<bool> pauseUntilCancelled(CancellationToken token) {
    try {
        co_await Clock::current().pause(3600s, token);
    } catch (const CancellationError&) {
        co_return true;
    }
    co_return false;
}

QCoro::Task<bool> cancelDuringPause() {
    CancellationToken token;
    auto paused = pauseUntilCancelled(token);
    co_await Clock::current().pause(1s);
    token.cancel();
    co_return co_await std::move(paused);
}

TEST_F(ClockTest, CancellingATokenEndsItsPauseWithAnError) {
    const uint64_t start = clock().uptimeNanoseconds();
    EXPECT_TRUE(runTask(cancelDuringPause()));
    // The cancelled hour never elapsed.
    EXPECT_LT(clock().uptimeNanoseconds() - start, 2'000'000'000ULL);
}

TEST_F(ClockTest, PauseOnAnAlreadyCancelledTokenThrowsAtOnce) {
    CancellationToken token;
    token.cancel();
    EXPECT_TRUE(runTask(pauseUntilCancelled(token)));
    EXPECT_EQ(clock().pendingPauses(), 0u);
}

TEST(SystemClockTest, ClocksMoveForwardAndPauseWaitsRealTime) {
    auto& clock = vantoro::platform::SystemClock::shared();
    const uint64_t before = clock.uptimeNanoseconds();
    runTask(clock.pause(20ms));
    EXPECT_GE(clock.uptimeNanoseconds() - before, 20'000'000ULL);
    // Read in this order: the two clocks agree while the machine has not slept,
    // so a continuous reading taken first could trail the uptime read after it.
    const uint64_t uptime = clock.uptimeNanoseconds();
    EXPECT_GE(clock.continuousNanoseconds(), uptime);
    EXPECT_GT(clock.wallMilliseconds(), 1'700'000'000'000LL);
}

TEST_F(ClockTest, ACancelledPauseLeftBehindByTheEndedLoopStillUnwindsItsTask) {
    bool unwound = false;
    auto task = MainTask::start([&unwound](CancellationToken token) -> QCoro::Task<void> {
        try {
            co_await vantoro::platform::SystemClock::shared().pause(60s, token);
        } catch (const CancellationError&) {
            unwound = true;
        }
    });
    bool otherWorkRan = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&otherWorkRan] { otherWorkRan = true; }, Qt::QueuedConnection);
    // The cancellation's resumption is posted; no loop turn comes to run it.
    task.cancel();
    EXPECT_FALSE(unwound);
    vantoro::platform::PauseState::resumeCancelledNow();
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(task.isFinished());
    EXPECT_FALSE(otherWorkRan) << "only the pauses' resumptions run after the loop";
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(otherWorkRan);
}

TEST_F(ClockTest, MainTaskRunsUntilCancelledAndKeepsItsError) {
    bool stopped = false;
    auto task = MainTask::start([&stopped](CancellationToken token) -> QCoro::Task<void> {
        for (;;) {
            try {
                co_await Clock::current().pause(1s, token);
            } catch (const CancellationError&) {
                stopped = true;
                throw;
            }
        }
    });
    EXPECT_FALSE(task.isFinished());
    runTask(Clock::current().pause(10s));
    task.cancel();
    runTask(Clock::current().pause(1s));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(task.isFinished());
    EXPECT_TRUE(task.isCancelled());
    ASSERT_TRUE(task.error());
    EXPECT_THROW(std::rethrow_exception(task.error()), CancellationError);
}

TEST_F(ClockTest, AMainTasksEndResumesWhoeverAwaitsIt) {
    auto task = MainTask::start([](CancellationToken token) -> QCoro::Task<void> {
        for (;;) co_await Clock::current().pause(1s, token);
    });
    auto awaiting = [](MainTask awaited) -> QCoro::Task<bool> {
        co_await awaited.ended();
        co_return awaited.isFinished();
    };
    auto waiter = awaiting(task);
    task.cancel();
    EXPECT_TRUE(runTask(std::move(waiter))) << "resumed only once the body had ended";
    EXPECT_TRUE(runTask(awaiting(task))) << "a task that has ended resumes a late waiter at once";
}

// Runs everything the event loop has queued, more rounds than a turn of the
// virtual clock waits before it moves time on.
void runQueuedTurns() {
    for (int round = 0; round < 64; ++round) QCoreApplication::processEvents();
}

QCoro::Task<void> pauseThenNote(std::chrono::seconds duration, std::optional<uint64_t>& endedAt, CancellationToken token = {}) {
    co_await Clock::current().pause(duration, token);
    endedAt = Clock::current().uptimeNanoseconds();
}

QCoro::Task<void> pauseThenQueueNote(std::chrono::seconds duration, std::optional<uint64_t>& queuedRanAt) {
    co_await Clock::current().pause(duration);
    vantoro::platform::MainQueue::async([&queuedRanAt] { queuedRanAt = Clock::current().uptimeNanoseconds(); });
}

// Two pauses begun together wait their settle rounds side by side; the turn
// that moves time to the first deadline must not let the other jump to its
// later one before the work the first resumption queued has run, as an input
// taken in at a pause's end must be handled before a far timer fires.
TEST_F(ClockTest, WorkQueuedWhenTimeMovesOnRunsBeforeTimeMovesOnAgain) {
    const uint64_t start = clock().uptimeNanoseconds();
    std::optional<uint64_t> laterEndedAt;
    std::optional<uint64_t> queuedRanAt;
    auto later = pauseThenNote(180s, laterEndedAt);
    auto sooner = pauseThenQueueNote(1s, queuedRanAt);
    ASSERT_TRUE(vantoro::testing::waitUntil([&] { return queuedRanAt && laterEndedAt; }));
    EXPECT_EQ(*queuedRanAt - start, 1'000'000'000ULL) << "the queued work ran at the present it was queued in";
    EXPECT_EQ(*laterEndedAt - start, 180'000'000'000ULL);
}

TEST_F(ClockTest, AnOutsideWaitKeepsVirtualTimeStillUntilReleasedFromAnotherThread) {
    const uint64_t start = clock().uptimeNanoseconds();
    vantoro::platform::OutsideWait reply = clock().outsideWait();
    std::optional<uint64_t> endedAt;
    auto waiting = pauseThenNote(3s, endedAt);
    runTask(Clock::current().pause(0s));
    runQueuedTurns();
    EXPECT_FALSE(endedAt) << "time jumped past the outside work";
    EXPECT_EQ(clock().uptimeNanoseconds(), start) << "a pause due at the present still ends";

    std::thread([&reply] { reply.release(); }).join();
    ASSERT_TRUE(vantoro::testing::waitUntil([&] { return endedAt.has_value(); }));
    EXPECT_EQ(*endedAt - start, 3'000'000'000ULL);
    EXPECT_EQ(clock().heldOutsideWaits(), 0u);
}

// A test that moves time itself while a child is under way must not wait
// out the mark's minute for the pause it made due.
TEST_F(ClockTest, AdvancingTimeResumesAPauseItMadeDueWhileAnOutsideWaitHolds) {
    const uint64_t start = clock().uptimeNanoseconds();
    vantoro::platform::OutsideWait child = clock().outsideWait();
    std::optional<uint64_t> endedAt;
    auto waiting = pauseThenNote(3s, endedAt);
    runQueuedTurns();
    ASSERT_FALSE(endedAt) << "the mark holds time";

    clock().advance(3s);
    ASSERT_TRUE(vantoro::testing::waitUntil([&] { return endedAt.has_value(); }, 5s));
    EXPECT_EQ(*endedAt - start, 3'000'000'000ULL);
    EXPECT_EQ(clock().heldOutsideWaits(), 1u);
}

TEST_F(ClockTest, TimeMovesOnOnceTheLastOutsideWaitGoesAndSkipsPausesCancelledMeanwhile) {
    const uint64_t start = clock().uptimeNanoseconds();
    std::optional<vantoro::platform::OutsideWait> child = clock().outsideWait();
    vantoro::platform::OutsideWait exit = clock().outsideWait();
    CancellationToken token;
    std::optional<uint64_t> cancelledAt;
    std::optional<uint64_t> endedAt;
    auto cancelled = pauseThenNote(1s, cancelledAt, token);
    auto waiting = pauseThenNote(2s, endedAt);
    runQueuedTurns();
    exit.release();
    runQueuedTurns();
    EXPECT_FALSE(endedAt) << "one wait is still marked";
    token.cancel();
    child.reset();
    ASSERT_TRUE(vantoro::testing::waitUntil([&] { return endedAt.has_value(); }));
    EXPECT_EQ(*endedAt - start, 2'000'000'000ULL);
    EXPECT_FALSE(cancelledAt);
    EXPECT_EQ(clock().pendingPauses(), 0u);
    EXPECT_FALSE(vantoro::platform::SystemClock::shared().outsideWait().held()) << "real time passes anyway";
}

TEST_F(ClockTest, AnOutsideWaitHoldsTimeForItsRealTimeLimitAndANewerOneHoldsItAgain) {
    constexpr auto limit = 300ms;
    vantoro::platform::VirtualClock limited(limit);
    Clock::setCurrent(&limited);
    const uint64_t start = limited.uptimeNanoseconds();
    vantoro::platform::OutsideWait hung = limited.outsideWait();
    const auto heldSince = std::chrono::steady_clock::now();
    std::optional<uint64_t> endedAt;
    auto waiting = pauseThenNote(2s, endedAt);
    EXPECT_TRUE(vantoro::testing::waitUntil([&] { return endedAt.has_value(); })) << "a hung outside party holds time for good";
    EXPECT_GE(std::chrono::steady_clock::now() - heldSince, limit) << "time stood still for the limit first";
    EXPECT_EQ(limited.uptimeNanoseconds() - start, 2'000'000'000ULL);
    EXPECT_EQ(limited.heldOutsideWaits(), 1u) << "the mark itself stays held until released";

    vantoro::platform::OutsideWait newer = limited.outsideWait();
    const auto newerSince = std::chrono::steady_clock::now();
    endedAt.reset();
    auto second = pauseThenNote(1s, endedAt);
    EXPECT_TRUE(vantoro::testing::waitUntil([&] { return endedAt.has_value(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - newerSince, limit) << "the old mark's time is up, not the new one's";
    EXPECT_EQ(limited.uptimeNanoseconds() - start, 3'000'000'000ULL);
    Clock::setCurrent(&clock());
}

}  // namespace
