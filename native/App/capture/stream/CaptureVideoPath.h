#pragma once

#include <cstdint>

#include <optional>

#include "native/App/capture/stream/LatestVideoFrame.h"
#include "native/App/diagnostics/DiagnosticFrame.h"
#include "native/App/media/BudgetCadence.h"
#include "native/App/media/ByteBudget.h"
#include "native/App/media/HighRateGuard.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/VideoFrameGate.h"

namespace vantoro {

// The state of the screen-sample path, touched only on the capture's video
// queue: the frame held for encoding, the frame rate in force and the
// per-frame pacing. The main thread changes it only through blocks it
// queues there.
class CaptureVideoPath {
public:
    // What the byte budget decided for one frame.
    struct BudgetTurn {
        // The cadence's new frame-rate cap, when it posts one.
        std::optional<int64_t> cap;
        // No bytes are left for this frame.
        bool exhausted = false;
    };

    int64_t frameRate() const { return frameRate_; }
    void setFrameRate(int64_t rate) { frameRate_ = rate; }
    const LatestVideoFrame& latestFrame() const { return latestFrame_; }
    const MediaTime& latestSourcePTS() const { return latestSourcePTS_; }
    const std::optional<DiagnosticFrame>& latestSourceDiagnostic() const { return latestSourceDiagnostic_; }
    const VideoFrameGate& frameGate() const { return frameGate_; }
    int64_t cadenceRefresh() const { return cadenceRefresh_; }
    // A relayed or unknown path: no byte budget paces the frames.
    bool offNetwork() const { return budgetCadence_.offNetwork; }

    // The newest complete sample's frame (when it has pixels) is held to be encoded.
    void holdFrame(std::optional<NV12Frame> frame, MediaTime pts, DiagnosticFrame diagnostic) {
        const bool pending = frame.has_value();
        latestFrame_ = {std::move(frame), pending};
        latestSourcePTS_ = pts;
        latestSourceDiagnostic_ = std::move(diagnostic);
    }
    // The held frame goes out once more (the still screen got sharp quality back).
    void resendHeldFrame() { latestFrame_.pending = true; }
    // The held frame was taken by the encoder.
    void heldFrameSent() { latestFrame_.pending = false; }
    void dropHeldFrame() { latestFrame_ = {}; }
    // The stream's output stops: no frame is held or paced any more.
    void stopOutput() {
        frameGate_.nextSlot.reset();
        latestFrame_ = {};
    }
    // The frame due at `pts` seconds passes the pacing at `rate`.
    bool passGate(double pts, int64_t rate) { return frameGate_.pass(pts, rate); }

    // True once the encoder stayed busy long enough at `rate` to need a lower
    // cap; the guard then starts over.
    bool noteHighRate(bool busy, int64_t rate, double host) {
        if (!highRateGuard_.note(busy, rate, host)) return false;
        highRateGuard_ = {};
        return true;
    }
    void resetHighRateGuard() { highRateGuard_ = {}; }

    void setOffNetwork(bool offNetwork) { budgetCadence_.offNetwork = offNetwork; }
    void setCadenceRefresh(int64_t refresh) { cadenceRefresh_ = refresh; }
    // The byte budget's turn for one frame at `rate`, from the encoder's
    // `bitrate` and byte totals.
    BudgetTurn budget(int64_t bitrate, int64_t encodedBytes, int64_t keyframeTotal, int64_t rate, double host) {
        byteBudget_.decide(bitrate, encodedBytes, keyframeTotal, host);
        const auto cap = budgetCadence_.note(byteBudget_.credit, rate, cadenceRefresh_, host);
        return {cap, byteBudget_.exhausted()};
    }
    // A new session paces afresh, without a byte budget until its path is known.
    void resetPacing() {
        highRateGuard_ = {};
        byteBudget_ = {};
        budgetCadence_ = {};
        budgetCadence_.offNetwork = true;
    }

private:
    VideoFrameGate frameGate_;
    LatestVideoFrame latestFrame_;
    MediaTime latestSourcePTS_;
    // The frame information of the sample `latestSourcePTS_` belongs to.
    std::optional<DiagnosticFrame> latestSourceDiagnostic_;
    int64_t frameRate_ = 60;
    HighRateGuard highRateGuard_;
    ByteBudget byteBudget_;
    BudgetCadence budgetCadence_;
    int64_t cadenceRefresh_ = 60;
};

}  // namespace vantoro
