// The stream's two callbacks: screen and audio samples on their queues, and
// the report of a stream that stopped.
#include <cmath>
#include <limits>
#include <optional>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stream/CaptureSampleReading.h"
#include "native/App/media/FrameRates.h"
#include "native/App/pairing/MacError.h"
#include "platform/screencapture/CaptureStreamFailure.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

// A frame is fresh from 0.05 s ahead of the host clock up to, not including,
// 0.15 s behind it.
constexpr double kEarliestAhead = -0.05;
constexpr double kStaleBehind = 0.15;

using Evidence = CapturePipelineEvidence::Event;

}  // namespace

void CaptureController::streamDidOutput(Stream& stream, const platform::CaptureSample& sample, platform::CaptureOutputType type) {
    if (!streamSlot_.acceptsOutput(stream) || !sample.valid) return;
    switch (type) {
        case platform::CaptureOutputType::audio: return audio_.encode(CaptureSampleReading::audio(sample));
        case platform::CaptureOutputType::screen: return streamDidOutputScreen(stream, sample);
    }
}

void CaptureController::streamDidOutputScreen(Stream& stream, const platform::CaptureSample& sample) {
    pipelineEvidence_.note(Evidence::samples);
    if (diagnostics_.collecting()) {
        diagnostics_.append(DiagnosticFrame::of(sample), &stream, platform::Clock::current().uptimeSeconds());
    }
    const auto status = CaptureSampleReading::status(sample);
    if (!status) return;
    const bool complete = *status == platform::CaptureSample::complete;
    if (complete) {
        frameStatusCounter_.noteComplete();
    } else if (*status != platform::CaptureSample::idle) {
        frameStatusCounter_.noteOther();
        pipelineEvidence_.note(Evidence::otherStatus);
        path_.dropHeldFrame();
        return;
    }
    pipelineEvidence_.note(complete ? Evidence::complete : Evidence::idle);
    auto& clock = platform::Clock::current();
    const double now = clock.uptimeSeconds();
    if (complete) {
        encoder_.noteContentChange(now);
    } else if (encoder_.screenStill(now) && path_.latestFrame().frame) {
        // Back to sharp quality: the held picture goes out once more.
        path_.resendHeldFrame();
    }

    const MediaTime pts = CaptureSampleReading::presentationTime(sample);
    const double ptsSeconds = pts.valid() ? pts.seconds() : std::numeric_limits<double>::quiet_NaN();
    const double host = clock.uptimeSeconds();
    const double behind = host - ptsSeconds;
    if (!std::isfinite(ptsSeconds) || behind < kEarliestAhead) return pipelineEvidence_.note(Evidence::stale);
    // A late picture is still the newest: the stream counts it as shown and
    // sends only idle samples while the screen stays still, so it is held to
    // go out with the next fresh sample rather than at its own time.
    if (complete) {
        path_.holdFrame(CaptureSampleReading::frame(sample), pts, DiagnosticFrame::of(sample));
    }
    if (behind >= kStaleBehind) return pipelineEvidence_.note(Evidence::stale);
    if (!(encoder_.forceKeyframe() || path_.latestFrame().pending) || !path_.latestFrame().frame) {
        return pipelineEvidence_.note(Evidence::noPixels);
    }
    const int64_t inFlight = encoder_.inFlight();
    submitLatestFrame(stream, sample, pts, host, inFlight);
}

void CaptureController::submitLatestFrame(Stream& stream, const platform::CaptureSample& sample, MediaTime pts, double host,
                                          int64_t inFlight) {
    const bool blocked = callbacks.canEncodeVideo && !callbacks.canEncodeVideo(encoder_.inFlight());
    const int64_t frameRate = path_.frameRate();
    const auto [width, height] = encoder_.dimensions();
    const auto counters = encoder_.counters();
    videoStats_.count("due", 1, host);
    videoStats_.value("fps", frameRate, host);
    videoStats_.value("targetKbps", encoder_.bitrate(width, height) / 1000, host);
    videoStats_.value("producedKB", counters.encodedBytes / 1000, host);
    videoStats_.value("keyframeKB", counters.keyframeBytes / 1000, host);
    videoStats_.value("width", width, host);
    videoStats_.value("height", height, host);
    if (inFlight > 1) videoStats_.count("busy", 1, host);

    if (path_.noteHighRate(inFlight > 1, frameRate, host)) {
        onMain(stream, [this, frameRate] {
            rates_.capHighRate(std::max<int64_t>(60, FrameRates::stepBelow(frameRate)),
                               platform::Clock::current().uptimeSeconds());
            applyFrameRate();
        });
    }
    const auto refusal = inFlight >= 2 ? std::optional(Evidence::busy)
                         : blocked     ? std::optional(Evidence::backpressure)
                                       : std::nullopt;
    if (!std::isfinite(host) || !FrameRates::onLadder(frameRate))
        return pipelineEvidence_.note(refusal.value_or(Evidence::rateLimited));
    if (refusal) return pipelineEvidence_.note(*refusal);
    if (!path_.passGate(pts.seconds(), frameRate)) return pipelineEvidence_.note(Evidence::rateLimited);

    if (!path_.offNetwork()) {
        const auto turn =
            path_.budget(encoder_.bitrate(width, height), counters.encodedBytes, counters.keyframeTotal, frameRate, host);
        if (turn.cap) {
            onMain(stream, [this, cap = *turn.cap] {
                rates_.setBudgetCap(cap);
                applyFrameRate();
            });
        }
        if (turn.exhausted) {
            videoStats_.count("budgetSkip", 1, host);
            return pipelineEvidence_.note(Evidence::rateLimited);
        }
    }

    // Refused with two frames in flight (or failed): the frame stays pending for a later sample.
    if (!encodeLatestFrame(stream, sample, pts)) return;
    pipelineEvidence_.note(Evidence::submitted);
    path_.heldFrameSent();
    videoStats_.count("encoded", 1, host);
}

bool CaptureController::encodeLatestFrame(Stream& stream, const platform::CaptureSample& sample, MediaTime pts) {
    const auto& frame = *path_.latestFrame().frame;
    const auto probe = streamSlot_.matchedProbe();
    if (probe) {
        // The stream's own display, not the controller's record of it: the
        // main thread rewrites that record while samples arrive here.
        if (const auto index = probe->candidate(frame, path_.latestSourcePTS(), pts, stream.display(),
                                                path_.latestSourceDiagnostic(), DiagnosticFrame::of(sample))) {
            // The host is read on the main thread, while this stream and this
            // recorder are still the capture's.
            onMain(stream, [this, probe, index] {
                if (streamSlot_.matchedProbe() == probe) probe->context(matchedProbeHostContext(), index);
            });
        }
    }
    bool taken = false;
    try {
        taken = encoder_.encode(frame, pts);
    } catch (const MacError& error) {
        onMain(stream, [this, text = error.text()] { report(text); });
    }
    if (probe) probe->accepted(pts, taken);
    return taken;
}

void CaptureController::streamDidStop(Stream& stream, const platform::CaptureStreamError& error) {
    const std::optional<Binding> binding = streamSlot_.noteStop(stream, error);
    if (!binding) return;
    // Any error ends the capture; only the system's stop makes the stream terminal.
    onMain(stream, [this, generation = binding->generation, error] {
        if (generation != generation_) return;
        retainPrimaryFailure(std::make_exception_ptr(platform::CaptureStreamFailure(error)), FailureOrigin::streamStopped);
        report(streamEndedText);
    });
}

}  // namespace vantoro
