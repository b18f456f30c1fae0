#include "tests/doubles/viewer/VideoMeter.h"

#include <algorithm>

namespace vantoro::testing {

void VideoMeter::add(size_t bytes, Clock::time_point at) {
    forgetBefore(at);
    if (!first_) first_ = at;
    arrivals_.push_back({at, bytes});
    ++frames_;
    bytes_ += bytes;
}

double VideoMeter::framesPerSecond(Clock::time_point now) {
    forgetBefore(now);
    return static_cast<double>(arrivals_.size()) / measuredSeconds(now);
}

double VideoMeter::bitsPerSecond(Clock::time_point now) {
    forgetBefore(now);
    size_t bytes = 0;
    for (const auto& arrival : arrivals_) bytes += arrival.bytes;
    return static_cast<double>(bytes) * 8 / measuredSeconds(now);
}

double VideoMeter::measuredSeconds(Clock::time_point now) const {
    // At least a second, so the first picture does not read as a burst.
    const auto since = first_ ? now - *first_ : Clock::duration::zero();
    const auto measured = std::clamp<Clock::duration>(since, std::chrono::seconds(1), span);
    return std::chrono::duration<double>(measured).count();
}

void VideoMeter::forgetBefore(Clock::time_point now) {
    while (!arrivals_.empty() && now - arrivals_.front().at >= span) arrivals_.pop_front();
}

}  // namespace vantoro::testing
