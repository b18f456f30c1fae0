#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>
#include <QCoro/QCoroTask>

#include "platform/tasks/QueueWaitFreeClock.h"
#include "platform/tasks/SystemClock.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using vantoro::platform::QueueWaitFreeClock;
using vantoro::platform::SystemClock;

constexpr uint64_t kSecond = 1'000'000'000ULL;

// A run queue whose wait the test sets; empty while `unreadable`.
struct FakeQueue {
    std::atomic<uint64_t> waited{7 * kSecond};
    std::atomic<bool> unreadable{false};

    QueueWaitFreeClock::QueueWait reader() {
        return [this]() -> std::optional<uint64_t> {
            if (unreadable) return std::nullopt;
            return waited.load();
        };
    }
};

// Read the clock first: the lag is then at least what it was.
uint64_t lag(const QueueWaitFreeClock& clock) {
    const uint64_t own = clock.uptimeNanoseconds();
    return SystemClock::shared().uptimeNanoseconds() - own;
}

QCoro::Task<void> pauseThenNote(QueueWaitFreeClock& clock, std::chrono::milliseconds duration, bool& ended) {
    co_await clock.pause(duration);
    ended = true;
}

TEST(QueueWaitFreeClockTest, TimeWaitedForACpuIsLeftOutAndNeverGivenBack) {
    FakeQueue queue;
    const QueueWaitFreeClock clock(queue.reader());
    EXPECT_LT(lag(clock), kSecond) << "the wait before the clock began is not counted";

    // A wait counted at once (a real one accrues with time) stops the clock
    // rather than moving it back, until real time has made it up.
    const uint64_t before = clock.uptimeNanoseconds();
    const uint64_t continuousBefore = clock.continuousNanoseconds();
    const auto realStart = std::chrono::steady_clock::now();
    queue.waited += 300'000'000ULL;
    EXPECT_EQ(clock.uptimeNanoseconds(), before);
    EXPECT_EQ(clock.continuousNanoseconds(), continuousBefore);
    ASSERT_TRUE(vantoro::testing::waitUntil([&] { return clock.uptimeNanoseconds() > before; }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, 300ms);
    EXPECT_GE(lag(clock), 300'000'000ULL);
    // Read the clock first: the system's wall time is then at least as far on.
    const int64_t wall = clock.wallMilliseconds();
    EXPECT_GE(SystemClock::shared().wallMilliseconds() - wall, 300) << "wall time leaves out the wait as uptime does";

    // A queue that cannot be read keeps the wait counted so far.
    const uint64_t readable = clock.uptimeNanoseconds();
    queue.unreadable = true;
    EXPECT_GE(clock.uptimeNanoseconds(), readable);
    EXPECT_GE(lag(clock), 300'000'000ULL);
}

TEST(QueueWaitFreeClockTest, APauseLastsItsDurationOfTheClocksOwnTime) {
    FakeQueue queue;
    QueueWaitFreeClock clock(queue.reader());
    const auto realStart = std::chrono::steady_clock::now();
    const uint64_t start = clock.uptimeNanoseconds();
    bool ended = false;
    auto pausing = pauseThenNote(clock, 50ms, ended);
    // Kept waiting for a CPU meanwhile: the pause's real timer comes due short of its deadline.
    queue.waited += kSecond / 2;
    ASSERT_TRUE(vantoro::testing::waitUntil([&] { return ended; }, 10s));
    EXPECT_GE(clock.uptimeNanoseconds() - start, 50'000'000ULL);
    EXPECT_GE(std::chrono::steady_clock::now() - realStart, 550ms) << "the time in the queue was made up";
}

TEST(QueueWaitFreeClockTest, ReadsTheMainThreadsQueueWaitFromTheKernel) {
    const auto first = QueueWaitFreeClock::mainThreadQueueWait();
    ASSERT_TRUE(first.has_value());
    const auto second = QueueWaitFreeClock::mainThreadQueueWait();
    ASSERT_TRUE(second.has_value());
    EXPECT_GE(*second, *first);
}

}  // namespace
