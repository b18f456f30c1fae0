#pragma once

#include <cstdint>
#include <optional>

#include "native/App/media/FeedbackRate.h"
#include "native/App/media/NetworkRateControl.h"

namespace vantoro {

// The capture's frame-rate and bitrate feedback state that lives on the
// main thread: the viewer's and the network's caps and what they were
// computed from. Times are seconds of uptime.
class CaptureRateState {
public:
    struct Produced {
        int64_t bytes = 0;
        double at = 0;
    };

    int64_t viewerFrameRate() const { return viewerFrameRate_; }
    const std::optional<int64_t>& networkFrameBitrate() const { return networkFrameBitrate_; }
    int64_t displayFrameRate() const { return displayFrameRate_; }
    const NetworkRateControl& networkControl() const { return networkControl_; }
    const std::optional<Produced>& lastProduced() const { return lastProduced_; }
    const FeedbackRate& feedbackRate() const { return feedbackRate_; }
    int64_t lastEstimate() const { return lastEstimate_; }
    int64_t budgetCap() const { return budgetCap_; }
    const std::optional<int64_t>& viewerRefresh() const { return viewerRefresh_; }
    // The refresh the budget cadence aligns to: the viewer's, else the display's.
    int64_t cadenceRefresh() const { return viewerRefresh_.value_or(displayFrameRate_); }

    // A new session's caps: everything as at creation but the display's
    // frame rate and when a high-rate cap was last set.
    void resetForSession();
    void setDisplayFrameRate(int64_t framesPerSecond) { displayFrameRate_ = framesPerSecond; }
    void setViewerFrameRate(int64_t framesPerSecond) { viewerFrameRate_ = framesPerSecond; }
    // The viewer's display refresh (rounded to 120, 60 or 30), or none; true when it changed.
    bool setViewerRefresh(std::optional<int64_t> refresh);
    void noteViewerReport(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded, double at) {
        feedbackRate_.report(lossPermille, queueMs, rttMs, decoded, at);
    }
    void setLocalPath(bool local) { feedbackRate_.path(local); }
    // A positive network estimate arrived.
    void noteEstimate(int64_t bitsPerSecond) { lastEstimate_ = bitsPerSecond; }
    // The network rate is not used (a relayed or unknown path); true when it was.
    bool dropNetworkRate();
    // The network rate used from `estimate` and the viewer's feedback; returns it.
    int64_t useNetworkRate(int64_t estimate);
    // The encoder's byte `total` at `at`, measured against the last one to
    // let the network cap follow what was produced at `frameRate`.
    void noteProduced(int64_t total, int64_t effective, int64_t frameRate, double at);
    // The encoder stayed busy: the display's rate is capped at `cap` from `at`.
    void capHighRate(int64_t cap, double at) {
        highRateCap_ = cap;
        highRateCappedAt_ = at;
    }
    // Lifts a high-rate cap set long enough before `at`; true when it did.
    bool liftExpiredHighRateCap(double at);
    void setBudgetCap(int64_t cap) { budgetCap_ = cap; }
    // The frame rate every cap in force allows.
    int64_t allowedFrameRate() const;

private:
    int64_t viewerFrameRate_ = 120;
    std::optional<int64_t> networkFrameBitrate_;
    int64_t displayFrameRate_ = 60;
    NetworkRateControl networkControl_;
    std::optional<Produced> lastProduced_;
    FeedbackRate feedbackRate_;
    int64_t lastEstimate_ = 0;
    std::optional<int64_t> highRateCap_;
    double highRateCappedAt_ = 0;
    int64_t budgetCap_ = 120;
    std::optional<int64_t> viewerRefresh_;
};

}  // namespace vantoro
