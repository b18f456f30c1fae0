#include "native/App/media/VideoEncoder.h"

#include <algorithm>

#include "native/App/media/AnnexBAccessUnit.h"
#include "native/App/pairing/MacError.h"

namespace vantoro {
namespace {

constexpr int64_t kMinimumBase = 3'000'000;
constexpr int64_t kMaximumBase = 16'000'000;

}  // namespace

VideoEncoder::~VideoEncoder() { dropSession(); }

bool VideoEncoder::encode(const NV12Frame& frame, MediaTime at) {
    {
        std::lock_guard lock(encodingLock_);
        if (counters_.inFlight >= maxInFlight) return false;
        ++counters_.inFlight;
    }
    applyPendingQuality();
    // (0, 0) means no session, so an empty frame must not pass for a match.
    if (!session_ || dimensions_ != std::pair{frame.width, frame.height}) buildSession(frame.width, frame.height);
    const bool keyframe = forceKeyframe_;
    forceKeyframe_ = false;
    if (!session_->encodeFrame(frame, at, keyframe)) {
        // A refused frame must not swallow the key frame the stream is waiting for.
        forceKeyframe_ = keyframe;
        failSubmission(rejectedText);
    }
    return true;
}

void VideoEncoder::applyPendingQuality() {
    std::optional<int64_t> pending;
    {
        std::lock_guard lock(encodingLock_);
        pending = std::exchange(pendingQP_, std::nullopt);
    }
    if (!pending || (*pending == MotionQuality::sharpQP) == sharp_) return;
    sharp_ = *pending == MotionQuality::sharpQP;
    dropSession();
}

void VideoEncoder::buildSession(int32_t width, int32_t height) {
    dropSession();
    auto session = H264CompressionSession::create(
        width, height, [this](bool failed, std::optional<H264CompressionSession::Sample> sample) {
            sessionOutput(failed, std::move(sample));
        });
    if (!session) failSubmission(unavailableText);
    if (!session->setRealTime() || !session->disallowFrameReordering() || !session->setConstrainedBaselineProfile()) {
        failSubmission(configurationText);
    }
    if (sharp_ && !session->setMaxAllowedFrameQP(MotionQuality::sharpQP)) failSubmission(sharpUnavailableText);
    if (!session->setAverageBitRate(bitrate(width, height)) || !session->setMaxKeyFrameInterval(keyFrameInterval) ||
        !session->setExpectedFrameRate(frameRate_)) {
        failSubmission(configurationText);
    }
    if (!session->prepareToEncodeFrames()) failSubmission(prepareText);
    session_ = std::move(session);
    dimensions_ = {width, height};
    {
        std::lock_guard lock(encodingLock_);
        outputDimensions_ = dimensions_;
    }
    forceKeyframe_ = true;
}

void VideoEncoder::dropSession() {
    // Destroying the session completes its pending frames, whose output
    // takes the lock: it must not be held here.
    session_.reset();
    dimensions_ = {0, 0};
    std::lock_guard lock(encodingLock_);
    outputDimensions_ = dimensions_;
}

void VideoEncoder::leaveFlight() {
    std::lock_guard lock(encodingLock_);
    counters_.inFlight = std::max<int64_t>(counters_.inFlight - 1, 0);
}

void VideoEncoder::failSubmission(const char* text) {
    leaveFlight();
    throw MacError::message(text);
}

void VideoEncoder::stop() {
    dropSession();
    sharp_ = true;
    std::lock_guard lock(encodingLock_);
    motion_ = MotionQuality{};
    pendingQP_.reset();
}

void VideoEncoder::applyRate() {
    if (!session_) return;
    if (!session_->setExpectedFrameRate(frameRate_) ||
        !session_->setAverageBitRate(bitrate(dimensions_.first, dimensions_.second))) {
        stop();
        throw MacError::message(rateChangeText);
    }
}

bool VideoEncoder::screenStill(double now) {
    std::lock_guard lock(encodingLock_);
    if (!motion_.restore(now)) return false;
    pendingQP_ = MotionQuality::sharpQP;
    return true;
}

int64_t VideoEncoder::bitrate(int64_t width, int64_t height) const {
    const int64_t base = width * height * 3;
    if (!networkBitrate_) return std::clamp(base, kMinimumBase, kMaximumBase) * frameRate_ / 60;
    const int64_t floored = std::max(base, kMinimumBase);
    return std::max(std::min(6 * floored, *networkBitrate_), int64_t{1'000'000});
}

void VideoEncoder::sessionOutput(bool failed, std::optional<H264CompressionSession::Sample> sample) {
    if (failed) {
        if (failure_) failure_(encodingFailedText);
    } else if (sample) {
        deliver(*sample);
    }
    leaveFlight();
}

void VideoEncoder::deliver(const H264CompressionSession::Sample& sample) {
    if (!sample.parameterSets) return;
    const bool keyframe = !sample.notSync;
    static const std::vector<std::vector<uint8_t>> noParameterSets;
    auto unit = AnnexBAccessUnit::assemble(keyframe ? *sample.parameterSets : noParameterSets, sample.data);
    if (!unit) return;
    const auto size = static_cast<int64_t>(unit->size());
    {
        std::lock_guard lock(encodingLock_);
        counters_.encodedBytes += size;
        if (keyframe) {
            counters_.keyframeBytes = size;
            counters_.keyframeTotal += size;
        }
        if (motionAdaptive_) {
            if (auto mode = motion_.encoded(size, motionBudget(), keyframe)) pendingQP_ = mode;
        }
    }
    if (output_) output_(std::move(*unit), sample.presentationTime.microseconds());
}

int64_t VideoEncoder::motionBudget() const {
    const int64_t base = int64_t{outputDimensions_.first} * outputDimensions_.second * 3;
    return std::clamp(base, kMinimumBase, kMaximumBase) / 480;
}

VideoEncoder::Counters VideoEncoder::counters() const {
    std::lock_guard lock(encodingLock_);
    return counters_;
}

int64_t VideoEncoder::inFlight() const {
    std::lock_guard lock(encodingLock_);
    return counters_.inFlight;
}

MotionQuality VideoEncoder::motion() const {
    std::lock_guard lock(encodingLock_);
    return motion_;
}

std::optional<int64_t> VideoEncoder::pendingQP() const {
    std::lock_guard lock(encodingLock_);
    return pendingQP_;
}

bool VideoEncoder::motionAdaptive() const {
    std::lock_guard lock(encodingLock_);
    return motionAdaptive_;
}

void VideoEncoder::setMotionAdaptive(bool adaptive) {
    std::lock_guard lock(encodingLock_);
    motionAdaptive_ = adaptive;
}

void VideoEncoder::noteContentChange(double now) {
    std::lock_guard lock(encodingLock_);
    motion_.lastChange = now;
}

}  // namespace vantoro
