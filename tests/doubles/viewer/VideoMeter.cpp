#include "tests/doubles/viewer/VideoMeter.h"

namespace vantoro::testing {

void VideoMeter::add(size_t bytes, Clock::time_point at) {
    forgetBefore(at);
    arrivals_.push_back({at, bytes});
    ++frames_;
    bytes_ += bytes;
}

double VideoMeter::framesPerSecond(Clock::time_point now) {
    forgetBefore(now);
    return static_cast<double>(arrivals_.size());
}

double VideoMeter::bitsPerSecond(Clock::time_point now) {
    forgetBefore(now);
    size_t bytes = 0;
    for (const auto& arrival : arrivals_) bytes += arrival.bytes;
    return static_cast<double>(bytes) * 8;
}

void VideoMeter::forgetBefore(Clock::time_point now) {
    while (!arrivals_.empty() && now - arrivals_.front().at >= std::chrono::seconds(1)) arrivals_.pop_front();
}

}  // namespace vantoro::testing
