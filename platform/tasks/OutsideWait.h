#pragma once

#include <functional>
#include <utility>

namespace vantoro::platform {

// The mark of one wait on an event outside this process that no pause can
// see: a child's reply, a real process's exit. Taken from
// Clock::outsideWait() before the outside work starts and released once its
// event has arrived or can no longer come. A virtual clock moves no time on
// while any mark is held, so the waiting code's budget cannot run out on
// virtual time while the real work is still under way; real time passes
// anyway, so the system clock ignores the mark. Move-only; released at the
// latest when destroyed. Its one owner may release it from any thread.
class OutsideWait {
public:
    // A mark that holds nothing.
    OutsideWait() = default;
    explicit OutsideWait(std::function<void()> release) : release_(std::move(release)) {}
    OutsideWait(OutsideWait&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    OutsideWait& operator=(OutsideWait&& other) noexcept;
    OutsideWait(const OutsideWait&) = delete;
    OutsideWait& operator=(const OutsideWait&) = delete;
    ~OutsideWait() { release(); }

    // The outside event arrived (or cannot come any more); idempotent.
    void release();
    bool held() const { return static_cast<bool>(release_); }

private:
    std::function<void()> release_;
};

}  // namespace vantoro::platform
