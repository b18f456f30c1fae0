#include "native/App/capture/stream/CaptureRateState.h"

#include <algorithm>
#include <limits>

#include "native/App/media/FrameRates.h"

namespace vantoro {
namespace {

// A high-rate cap is lifted this long after it was set.
constexpr double kHighRateCapSeconds = 30;
// Two estimates closer than this make no bitrate measurement.
constexpr double kShortestMeasurement = 0.5;
// With no network estimate in use, the network allows this.
constexpr int64_t kDefaultNetworkCap = 60;

}  // namespace

void CaptureRateState::resetForSession() {
    const auto displayFrameRate = displayFrameRate_;
    const auto highRateCappedAt = highRateCappedAt_;
    *this = CaptureRateState{};
    displayFrameRate_ = displayFrameRate;
    highRateCappedAt_ = highRateCappedAt;
}

bool CaptureRateState::setViewerRefresh(std::optional<int64_t> refresh) {
    if (viewerRefresh_ == refresh) return false;
    viewerRefresh_ = refresh;
    return true;
}

bool CaptureRateState::dropNetworkRate() {
    const bool wasUsed = networkFrameBitrate_.has_value();
    networkFrameBitrate_.reset();
    lastProduced_.reset();
    return wasUsed;
}

int64_t CaptureRateState::useNetworkRate(int64_t estimate) {
    const int64_t effective = std::max(feedbackRate_.rate, estimate);
    networkFrameBitrate_ = effective;
    return effective;
}

void CaptureRateState::noteProduced(int64_t total, int64_t effective, int64_t frameRate, double at) {
    if (const auto& last = lastProduced_; last && at - last->at >= kShortestMeasurement && last->bytes <= total) {
        const auto produced = static_cast<int64_t>(static_cast<double>(total - last->bytes) * 8 / (at - last->at));
        networkControl_.observe(produced, effective, frameRate, at);
    }
    lastProduced_ = Produced{total, at};
}

bool CaptureRateState::liftExpiredHighRateCap(double at) {
    if (!highRateCap_ || at - highRateCappedAt_ < kHighRateCapSeconds) return false;
    highRateCap_.reset();
    return true;
}

int64_t CaptureRateState::allowedFrameRate() const {
    const int64_t network = networkFrameBitrate_ ? networkControl_.cap : kDefaultNetworkCap;
    const int64_t viewer = std::min(budgetCap_, viewerFrameRate_);
    const int64_t display = std::min(highRateCap_.value_or(std::numeric_limits<int64_t>::max()), displayFrameRate_);
    return FrameRates::choose(viewer, network, display, viewerRefresh_);
}

}  // namespace vantoro
