#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace vantoro::platform {

// The outside waits marked on a virtual clock, each with the real time it was
// taken at. A mark holds virtual time for at most `limit` of real time, so a
// hung outside party ends in its waiter's own time-out instead of a stalled
// run. Safe from any thread: marks are released wherever their event arrives,
// possibly after the clock is gone.
class OutsideWaitMarks {
public:
    using RealTime = std::chrono::steady_clock::time_point;

    explicit OutsideWaitMarks(std::chrono::nanoseconds limit) : limit_(limit) {}

    // A new mark, held from now; returns its number.
    uint64_t take();
    // Forgets mark `id`; true when no mark holds virtual time any more.
    bool release(uint64_t id);
    // The marks taken and not yet released, held or run out.
    size_t taken() const;
    // The real time until which the marks hold virtual time (the newest mark's
    // limit); nothing once none holds it.
    std::optional<RealTime> holdUntil() const;

private:
    std::optional<RealTime> holdUntilLocked() const;

    mutable std::mutex lock_;
    const std::chrono::nanoseconds limit_;
    uint64_t next_ = 0;
    // In order of taking, so the last one is the newest.
    std::map<uint64_t, RealTime> marks_;
};

}  // namespace vantoro::platform
