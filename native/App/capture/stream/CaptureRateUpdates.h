#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace vantoro {

// One stream's frame-rate changes, sent one at a time in the order asked: the
// next is taken only once the stream has answered the one being sent. Main
// thread only.
class CaptureRateUpdates {
public:
    void ask(int64_t rate) { queue_.push_back(rate); }
    // The next rate to send; nothing while one is being sent or none waits.
    std::optional<int64_t> takeNext() {
        if (sending_ == Sending::one || queue_.empty()) return std::nullopt;
        const int64_t rate = queue_.front();
        queue_.pop_front();
        return rate;
    }
    // The change taken last went to the stream; the next waits for its answer.
    void sent() { sending_ = Sending::one; }
    void answered() { sending_ = Sending::none; }

private:
    enum class Sending { none, one };

    std::deque<int64_t> queue_;
    Sending sending_ = Sending::none;
};

}  // namespace vantoro
