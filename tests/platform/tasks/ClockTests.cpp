#include <chrono>
#include <vector>

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainTask.h"
#include "platform/tasks/SystemClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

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

}  // namespace
