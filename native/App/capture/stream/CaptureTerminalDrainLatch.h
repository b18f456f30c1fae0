#pragma once

#include <functional>
#include <mutex>
#include <set>

namespace vantoro {

// Decides one terminal drain: the video queue (index 0) and the audio queue
// (index 1) each claim the latch before their stop block and finish it
// after; the outcome is true only when both finished validly before the
// deadline. The outcome is delivered exactly once, by whichever of the
// queues or the deadline decides it; after that every claim is refused, so
// no stop block runs once the drain has answered.
class CaptureTerminalDrainLatch {
public:
    using Clock = std::function<double()>;
    using Completion = std::function<void(bool drained)>;

    CaptureTerminalDrainLatch(double deadline, Clock now, Completion complete);

    bool claim(int index);
    void finish(int index, bool valid);
    // Ends the drain as failed unless it has already ended.
    void fail();

private:
    void deliver(std::unique_lock<std::mutex>& held, bool drained);

    std::mutex lock_;
    const double deadline_;
    const Clock now_;
    const Completion complete_;
    std::set<int> claimed_;
    std::set<int> done_;
    bool finished_ = false;
};

}  // namespace vantoro
