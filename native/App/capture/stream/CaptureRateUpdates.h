#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "platform/screencapture/ScreenCaptureStream.h"

namespace vantoro {

// The stream's frame-rate changes, sent one at a time in the order asked: the
// next is taken only once the stream has answered the one being sent. Main
// thread only.
class CaptureRateUpdates {
public:
    struct Update {
        std::weak_ptr<platform::ScreenCaptureStream> stream;
        int64_t rate = 0;
    };

    void ask(Update update) { queue_.push_back(std::move(update)); }
    // The next change to send; nothing while one is being sent or none waits.
    std::optional<Update> takeNext() {
        if (sending_ == Sending::one || queue_.empty()) return std::nullopt;
        Update update = queue_.front();
        queue_.pop_front();
        return update;
    }
    // The change taken last went to its stream; the next waits for its answer.
    void sent() { sending_ = Sending::one; }
    void answered() { sending_ = Sending::none; }

private:
    enum class Sending { none, one };

    std::deque<Update> queue_;
    Sending sending_ = Sending::none;
};

}  // namespace vantoro
