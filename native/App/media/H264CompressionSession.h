#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "native/App/media/MediaTime.h"
#include "native/App/media/NV12Frame.h"
#include "platform/tasks/SerialQueue.h"

struct x264_t;

namespace vantoro {

// An H.264 compression session on libx264, shaped like the system's
// compression sessions: create it for one picture size, set its properties,
// prepare it, then submit frames that are encoded on the session's own thread
// and returned, one completion per submitted frame, through the output
// callback. Properties set after preparing change the running session where
// the encoder allows it (bitrate, expected frame rate) and fail otherwise.
class H264CompressionSession {
public:
    // One encoded frame as the session hands it out.
    struct Sample {
        // The stream's parameter sets (SPS, then PPS), without start codes.
        std::shared_ptr<const std::vector<std::vector<uint8_t>>> parameterSets;
        // The frame's NAL units, each preceded by its 4-byte big-endian length.
        std::vector<uint8_t> data;
        bool notSync = false;  // true for a frame that is not a key frame
        MediaTime presentationTime;
    };
    // Called on the session's thread exactly once per submitted frame: with
    // the sample, with nothing when the frame produced no output, or with
    // `failed` when the encoder could not encode it.
    using Output = std::function<void(bool failed, std::optional<Sample> sample)>;

    // Nothing when the encoder cannot be set up for this size.
    static std::unique_ptr<H264CompressionSession> create(int32_t width, int32_t height, Output output);
    // Completes the pending frames and closes the encoder.
    ~H264CompressionSession();

    H264CompressionSession(const H264CompressionSession&) = delete;
    H264CompressionSession& operator=(const H264CompressionSession&) = delete;

    // Encode with no look-ahead and no frame delay: each frame's output
    // comes back before the next frame is taken.
    bool setRealTime();
    // No B-frames, so output order is presentation order.
    bool disallowFrameReordering();
    // Constrained Baseline, level chosen from size and rate.
    bool setConstrainedBaselineProfile();
    bool setMaxAllowedFrameQP(int64_t qp);
    bool setAverageBitRate(int64_t bitsPerSecond);
    bool setMaxKeyFrameInterval(int64_t frames);
    bool setExpectedFrameRate(int64_t framesPerSecond);
    bool prepareToEncodeFrames();

    // Hands one frame to the session's thread; false when the session is
    // not prepared, has been invalidated, or the frame does not fit it (no
    // completion follows then).
    bool encodeFrame(const NV12Frame& frame, MediaTime presentationTime, bool forceKeyFrame);
    // Blocks until every submitted frame has been completed. Never call it
    // from the output callback.
    void completeFrames();
    // Completes the pending frames and stops accepting new ones.
    void invalidate();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    struct Parameters;
    H264CompressionSession(int32_t width, int32_t height, Output output);
    bool applyBitrate();
    void encodeOnSessionThread(const NV12Frame& frame, MediaTime presentationTime, bool forceKeyFrame);
    std::optional<Sample> encodePicture(const NV12Frame& frame, MediaTime presentationTime, bool forceKeyFrame,
                                        bool& failed);

    const int32_t width_;
    const int32_t height_;
    const Output output_;
    std::unique_ptr<Parameters> parameters_;
    // Guards the encoder between the session thread and property changes.
    std::mutex encoderLock_;
    x264_t* encoder_ = nullptr;
    std::shared_ptr<const std::vector<std::vector<uint8_t>>> parameterSets_;
    int64_t averageBitRate_ = 0;
    int64_t preparedFrameRate_ = 0;
    int64_t expectedFrameRate_ = 0;
    int64_t submitted_ = 0;
    bool invalidated_ = false;
    std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace vantoro
