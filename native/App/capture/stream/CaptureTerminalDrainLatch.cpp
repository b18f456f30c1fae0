#include "native/App/capture/stream/CaptureTerminalDrainLatch.h"

namespace vantoro {

CaptureTerminalDrainLatch::CaptureTerminalDrainLatch(double deadline, Clock now, Completion complete)
    : deadline_(deadline), now_(std::move(now)), complete_(std::move(complete)) {}

bool CaptureTerminalDrainLatch::claim(int index) {
    std::lock_guard guard(lock_);
    // Unsigned, so a negative index is refused with the others.
    if (finished_ || static_cast<unsigned>(index) > 1u || claimed_.contains(index) || !(now_() < deadline_)) {
        return false;
    }
    claimed_.insert(index);
    return true;
}

void CaptureTerminalDrainLatch::finish(int index, bool valid) {
    std::unique_lock held(lock_);
    if (finished_) return;
    if (valid && claimed_.contains(index) && now_() < deadline_) {
        done_.insert(index);
        if (done_.size() < 2) return;
        return deliver(held, true);
    }
    deliver(held, false);
}

void CaptureTerminalDrainLatch::fail() {
    std::unique_lock held(lock_);
    if (!finished_) deliver(held, false);
}

void CaptureTerminalDrainLatch::deliver(std::unique_lock<std::mutex>& held, bool drained) {
    finished_ = true;
    held.unlock();
    complete_(drained);
}

}  // namespace vantoro
