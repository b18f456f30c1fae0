#include "platform/tasks/OutsideWaitMarks.h"

namespace vantoro::platform {

uint64_t OutsideWaitMarks::take() {
    std::lock_guard guard(lock_);
    const uint64_t id = next_++;
    marks_.emplace(id, std::chrono::steady_clock::now());
    return id;
}

bool OutsideWaitMarks::release(uint64_t id) {
    std::lock_guard guard(lock_);
    marks_.erase(id);
    return !holdUntilLocked();
}

size_t OutsideWaitMarks::taken() const {
    std::lock_guard guard(lock_);
    return marks_.size();
}

std::optional<OutsideWaitMarks::RealTime> OutsideWaitMarks::holdUntil() const {
    std::lock_guard guard(lock_);
    return holdUntilLocked();
}

std::optional<OutsideWaitMarks::RealTime> OutsideWaitMarks::holdUntilLocked() const {
    if (marks_.empty()) return std::nullopt;
    const RealTime until = marks_.rbegin()->second + limit_;
    if (until <= std::chrono::steady_clock::now()) return std::nullopt;
    return until;
}

}  // namespace vantoro::platform
