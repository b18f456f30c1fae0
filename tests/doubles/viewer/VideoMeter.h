#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace vantoro::testing {

// The frame rate and bitrate of the video records as they arrive, over the
// last second, as a browser measures what it receives.
class VideoMeter {
public:
    using Clock = std::chrono::steady_clock;

    void add(size_t bytes, Clock::time_point at = Clock::now());
    // Records in the second before `now`.
    double framesPerSecond(Clock::time_point now = Clock::now());
    double bitsPerSecond(Clock::time_point now = Clock::now());
    // Since the first record.
    size_t frames() const { return frames_; }
    size_t bytes() const { return bytes_; }

private:
    struct Arrival {
        Clock::time_point at;
        size_t bytes;
    };
    void forgetBefore(Clock::time_point now);

    std::deque<Arrival> arrivals_;
    size_t frames_ = 0;
    size_t bytes_ = 0;
};

}  // namespace vantoro::testing
