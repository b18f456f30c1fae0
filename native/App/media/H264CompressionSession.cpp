#include "native/App/media/H264CompressionSession.h"

#include <algorithm>
#include <string>

#include <x264.h>

#include "native/App/media/EncoderThreads.h"
#include "platform/process/UsableCpus.h"

namespace vantoro {
namespace {

// The fastest preset that still predicts motion with sub-pixel accuracy;
// screen content at 60 frames per second must encode in real time on the CPU.
constexpr const char* kPreset = "superfast";

int64_t kilobits(int64_t bitsPerSecond) { return std::max<int64_t>(1, (bitsPerSecond + 500) / 1000); }

}  // namespace

struct H264CompressionSession::Parameters {
    x264_param_t param;
};

H264CompressionSession::H264CompressionSession(int32_t width, int32_t height, Output output)
    : width_(width), height_(height), output_(std::move(output)), parameters_(std::make_unique<Parameters>()) {}

std::unique_ptr<H264CompressionSession> H264CompressionSession::create(int32_t width, int32_t height, Output output) {
    if (width <= 0 || height <= 0 || !output) return nullptr;
    std::unique_ptr<H264CompressionSession> session(new H264CompressionSession(width, height, std::move(output)));
    x264_param_t& param = session->parameters_->param;
    if (x264_param_default_preset(&param, kPreset, nullptr) < 0) return nullptr;
    param.i_log_level = X264_LOG_NONE;
    param.i_width = width;
    param.i_height = height;
    param.i_csp = X264_CSP_I420;  // 4:2:0 stream; frames arrive as NV12
    param.vui.b_fullrange = 0;    // '420v' is video range
    param.vui.i_colorprim = 1;    // BT.709, as the display capture delivers
    param.vui.i_transfer = 1;
    param.vui.i_colmatrix = 1;
    // Parameter sets go in front of key frames by the session's user, as
    // Annex-B; the encoder hands out length-prefixed units without them.
    param.b_repeat_headers = 0;
    param.b_annexb = 0;
    param.i_fps_num = 60;
    param.i_fps_den = 1;
    // Constant quality, held under the average bitrate by a one-second
    // buffer: x264 can change the buffer's rate in a running encoder, not an
    // ABR target; and a still screen costs next to nothing.
    param.rc.i_rc_method = X264_RC_CRF;
    param.rc.f_rf_constant = 23;
    session->expectedFrameRate_ = 60;
    return session;
}

H264CompressionSession::~H264CompressionSession() {
    invalidate();
    x264_param_cleanup(&parameters_->param);
}

bool H264CompressionSession::setRealTime() {
    if (encoder_) return false;
    x264_param_t& param = parameters_->param;
    param.rc.i_lookahead = 0;
    param.i_sync_lookahead = 0;
    param.rc.b_mb_tree = 0;
    param.b_vfr_input = 0;  // timestamp-driven rate control would hold one frame back
    // Sliced threads split each picture, so a frame's output is not delayed.
    param.b_sliced_threads = 1;
    param.i_threads = EncoderThreads::forPicture(width_, height_, platform::UsableCpus::count());
    return true;
}

bool H264CompressionSession::disallowFrameReordering() {
    return !encoder_ && x264_param_parse(&parameters_->param, "bframes", "0") == 0;
}

bool H264CompressionSession::setConstrainedBaselineProfile() {
    // x264's Baseline sets constraint_set1 as well: Constrained Baseline.
    return !encoder_ && x264_param_apply_profile(&parameters_->param, "baseline") == 0;
}

bool H264CompressionSession::setMaxAllowedFrameQP(int64_t qp) {
    if (encoder_ || qp < 0 || qp > 51) return false;
    return x264_param_parse(&parameters_->param, "qpmax", std::to_string(qp).c_str()) == 0;
}

// Key frames come from the interval and from requests only: a scene-cut
// key frame on every burst of screen motion would spend the budget on
// intra pictures exactly when it is tightest.
bool H264CompressionSession::setMaxKeyFrameInterval(int64_t frames) {
    if (encoder_ || frames < 1 || frames > 100'000) return false;
    parameters_->param.i_scenecut_threshold = 0;
    return x264_param_parse(&parameters_->param, "keyint", std::to_string(frames).c_str()) == 0;
}

bool H264CompressionSession::setAverageBitRate(int64_t bitsPerSecond) {
    if (bitsPerSecond < 1 || bitsPerSecond > 1'000'000'000) return false;
    averageBitRate_ = bitsPerSecond;
    return applyBitrate();
}

bool H264CompressionSession::setExpectedFrameRate(int64_t framesPerSecond) {
    if (framesPerSecond < 1 || framesPerSecond > 1000) return false;
    expectedFrameRate_ = framesPerSecond;
    if (!encoder_) {
        parameters_->param.i_fps_num = static_cast<uint32_t>(framesPerSecond);
        return true;
    }
    return averageBitRate_ < 1 || applyBitrate();
}

// The buffer refills at bitrate / frame rate per frame, the frame rate fixed
// when the encoder was opened. A later expected frame rate is expressed by
// scaling the bitrate, so that bits per second stay on target.
bool H264CompressionSession::applyBitrate() {
    if (averageBitRate_ < 1) return true;
    x264_param_t& param = parameters_->param;
    const int64_t frameRate = encoder_ ? preparedFrameRate_ : expectedFrameRate_;
    const int64_t scaled = averageBitRate_ * frameRate / expectedFrameRate_;
    const int64_t kbps = kilobits(scaled);
    if (kbps > 2'000'000) return false;
    const auto setRate = [kbps](x264_param_t& target) {
        target.rc.i_bitrate = static_cast<int>(kbps);
        target.rc.i_vbv_max_bitrate = static_cast<int>(kbps);
        target.rc.i_vbv_buffer_size = static_cast<int>(kbps);
    };
    setRate(param);
    if (!encoder_) return true;
    // Changed on the encoder's own view of its settings, which opening it
    // has already validated and adjusted.
    std::lock_guard lock(encoderLock_);
    x264_param_t running;
    x264_encoder_parameters(encoder_, &running);
    setRate(running);
    return x264_encoder_reconfig(encoder_, &running) == 0;
}

bool H264CompressionSession::prepareToEncodeFrames() {
    if (encoder_ || invalidated_ || averageBitRate_ < 1) return false;
    // 4:2:0 H.264 codes and crops whole chroma samples only. Checked here
    // because a refused open leaks inside the encoder library.
    if (width_ % 2 != 0 || height_ % 2 != 0) return false;
    x264_t* encoder = x264_encoder_open(&parameters_->param);
    if (!encoder) return false;
    x264_nal_t* nals = nullptr;
    int count = 0;
    if (x264_encoder_headers(encoder, &nals, &count) < 0) {
        x264_encoder_close(encoder);
        return false;
    }
    auto sets = std::make_shared<std::vector<std::vector<uint8_t>>>();
    for (int index = 0; index < count; ++index) {
        const x264_nal_t& nal = nals[index];
        if ((nal.i_type != NAL_SPS && nal.i_type != NAL_PPS) || nal.i_payload <= 4) continue;
        sets->emplace_back(nal.p_payload + 4, nal.p_payload + nal.i_payload);  // without the length field
    }
    if (sets->size() != 2) {
        x264_encoder_close(encoder);
        return false;
    }
    encoder_ = encoder;
    parameterSets_ = std::move(sets);
    preparedFrameRate_ = expectedFrameRate_;
    queue_ = std::make_unique<platform::SerialQueue>("vantoro.h264");
    return true;
}

bool H264CompressionSession::encodeFrame(const NV12Frame& frame, MediaTime presentationTime, bool forceKeyFrame) {
    if (!queue_ || invalidated_) return false;
    if (!frame.wellFormed() || frame.width != width_ || frame.height != height_) return false;
    queue_->async([this, frame, presentationTime, forceKeyFrame] {
        encodeOnSessionThread(frame, presentationTime, forceKeyFrame);
    });
    return true;
}

void H264CompressionSession::encodeOnSessionThread(const NV12Frame& frame, MediaTime presentationTime,
                                                   bool forceKeyFrame) {
    bool failed = false;
    auto sample = encodePicture(frame, presentationTime, forceKeyFrame, failed);
    output_(failed, std::move(sample));
}

std::optional<H264CompressionSession::Sample> H264CompressionSession::encodePicture(const NV12Frame& frame,
                                                                                    MediaTime presentationTime,
                                                                                    bool forceKeyFrame, bool& failed) {
    x264_picture_t input;
    x264_picture_init(&input);
    input.img.i_csp = X264_CSP_NV12;
    input.img.i_plane = 2;
    input.img.plane[0] = const_cast<uint8_t*>(frame.luma->data());
    input.img.i_stride[0] = frame.lumaStride;
    input.img.plane[1] = const_cast<uint8_t*>(frame.chroma->data());
    input.img.i_stride[1] = frame.chromaStride;
    input.i_type = forceKeyFrame ? X264_TYPE_IDR : X264_TYPE_AUTO;
    x264_picture_t picture;
    x264_nal_t* nals = nullptr;
    int count = 0;
    int bytes = 0;
    {
        std::lock_guard lock(encoderLock_);
        input.i_pts = submitted_++;
        bytes = x264_encoder_encode(encoder_, &nals, &count, &input, &picture);
        if (bytes < 0) {
            failed = true;
            return std::nullopt;
        }
        if (bytes == 0 || count == 0) return std::nullopt;
        Sample sample;
        sample.parameterSets = parameterSets_;
        // The payloads of one call lie back to back in the encoder's buffer.
        sample.data.assign(nals[0].p_payload, nals[0].p_payload + bytes);
        sample.notSync = !picture.b_keyframe;
        sample.presentationTime = presentationTime;
        return sample;
    }
}

void H264CompressionSession::completeFrames() {
    if (queue_) queue_->drain();
}

void H264CompressionSession::invalidate() {
    invalidated_ = true;
    queue_.reset();  // runs every frame already handed over, then ends the thread
    std::lock_guard lock(encoderLock_);
    if (encoder_) {
        x264_encoder_close(encoder_);
        encoder_ = nullptr;
    }
}

}  // namespace vantoro
