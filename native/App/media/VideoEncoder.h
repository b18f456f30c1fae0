#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "native/App/media/H264CompressionSession.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/MotionQuality.h"
#include "native/App/media/NV12Frame.h"

namespace vantoro {

// Turns captured '420v' frames into H.264 Annex-B access units: real time,
// no frame reordering, Constrained Baseline, a key frame at least every 120
// frames, parameter sets in front of every key frame. At most two frames are
// in flight; a third is refused at once. The session is rebuilt, starting
// with a key frame, whenever the picture size or the quality mode changes.
//
// `encode`, `stop`, `applyRate` and the rate settings belong to the capture's
// video queue; the output arrives on the session's own thread. Counters and
// the motion state are shared between the two under one lock.
class VideoEncoder {
public:
    using Output = std::function<void(std::vector<uint8_t> accessUnit, int64_t presentationMicroseconds)>;
    using Failure = std::function<void(const std::string& message)>;

    static constexpr const char* unavailableText = "Hardware video encoding is unavailable.";
    static constexpr const char* configurationText = "Low-latency encoder configuration failed.";
    static constexpr const char* sharpUnavailableText = "Sharp-text hardware video encoding is unavailable on this Mac.";
    static constexpr const char* prepareText = "Could not prepare hardware encoder.";
    static constexpr const char* rejectedText = "Hardware encoder rejected a frame.";
    static constexpr const char* rateChangeText = "The hardware encoder could not change frame rate or bitrate.";
    static constexpr const char* encodingFailedText = "Hardware video encoding failed. Reconnect to retry.";

    static constexpr int64_t keyFrameInterval = 120;
    static constexpr int64_t maxInFlight = 2;

    VideoEncoder() = default;
    // Completes the frames in flight first: the session must not outlive the
    // encoder it reports to.
    ~VideoEncoder();

    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Set before the first frame.
    void setOutput(Output output) { output_ = std::move(output); }
    void setFailure(Failure failure) { failure_ = std::move(failure); }

    // Submits one frame: false when two frames are already in flight, true
    // when the session took it; throws MacError (message) when the session
    // cannot be built or refuses the frame.
    bool encode(const NV12Frame& frame, MediaTime at);
    // Completes and drops the session; the next frame builds a new one in
    // sharp mode and is a key frame. Counters of bytes stay.
    void stop();
    // Applies `frameRate` and the bitrate rule to the running session;
    // throws MacError (message) after stopping when that fails.
    void applyRate();
    // The restore rule of the motion state: true when the still screen gets
    // sharp quality back (at the next frame).
    bool screenStill(double now);

    // Average bitrate for a picture size: from the size and frame rate, or
    // from the network's estimate when there is one.
    int64_t bitrate(int64_t width, int64_t height) const;

    // Video-queue settings.
    void requestKeyframe() { forceKeyframe_ = true; }
    bool forceKeyframe() const { return forceKeyframe_; }
    int64_t frameRate() const { return frameRate_; }
    void setFrameRate(int64_t framesPerSecond) { frameRate_ = framesPerSecond; }
    std::optional<int64_t> networkBitrate() const { return networkBitrate_; }
    void setNetworkBitrate(std::optional<int64_t> bitsPerSecond) { networkBitrate_ = bitsPerSecond; }
    bool sharp() const { return sharp_; }
    std::pair<int32_t, int32_t> dimensions() const { return dimensions_; }

    // State shared with the session thread.
    struct Counters {
        int64_t inFlight = 0;
        int64_t encodedBytes = 0;
        int64_t keyframeBytes = 0;
        int64_t keyframeTotal = 0;
    };
    Counters counters() const;
    int64_t inFlight() const;
    MotionQuality motion() const;
    std::optional<int64_t> pendingQP() const;
    bool motionAdaptive() const;
    void setMotionAdaptive(bool adaptive);
    // The screen content changed at `now` (seconds of uptime).
    void noteContentChange(double now);

private:
    void applyPendingQuality();
    void buildSession(int32_t width, int32_t height);
    void dropSession();
    void leaveFlight();
    [[noreturn]] void failSubmission(const char* text);
    void sessionOutput(bool failed, std::optional<H264CompressionSession::Sample> sample);
    void deliver(const H264CompressionSession::Sample& sample);
    int64_t motionBudget() const;

    Output output_;
    Failure failure_;
    std::unique_ptr<H264CompressionSession> session_;
    std::pair<int32_t, int32_t> dimensions_{0, 0};
    bool forceKeyframe_ = true;
    mutable std::mutex encodingLock_;
    Counters counters_;
    int64_t frameRate_ = 60;
    MotionQuality motion_;
    std::optional<int64_t> pendingQP_;
    bool sharp_ = true;
    std::optional<int64_t> networkBitrate_;
    bool motionAdaptive_ = true;
    // The picture size the output callback budgets against (under the lock).
    std::pair<int32_t, int32_t> outputDimensions_{0, 0};
};

}  // namespace vantoro
