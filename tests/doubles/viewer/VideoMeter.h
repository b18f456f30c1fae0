#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

namespace vantoro::testing {

// The frame rate and bitrate of the video records as they arrive, over the
// last ten seconds. A still screen sends one sharp picture and then nothing,
// so once it has been still that long the rates read zero.
class VideoMeter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds span{10};

    void add(size_t bytes, Clock::time_point at = Clock::now());
    // Over the span before `now`, or since the first record when that is more recent.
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
    // The seconds the rates divide by: the span, or less while the stream is younger.
    double measuredSeconds(Clock::time_point now) const;

    std::deque<Arrival> arrivals_;
    std::optional<Clock::time_point> first_;
    size_t frames_ = 0;
    size_t bytes_ = 0;
};

}  // namespace vantoro::testing
