// The one way a capture ends: every stop is handed to the stop coordinator,
// and a cleanup left held restores the Mac's own audio and tells the owner.
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/App/pairing/MacError.h"
#include "platform/types/ExceptionDescription.h"

namespace vantoro {
namespace {

std::string describe(const std::exception_ptr& failure) { return platform::exceptionDescription(failure, "Unknown error."); }

// The first characters of `text` the notice carries, never cutting one in two.
std::string firstCharacters(std::string text) {
    size_t end = 0;
    for (size_t characters = 0; end < text.size() && characters < CaptureStopTexts::noticeDetailLimit; ++characters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    text.resize(end);
    return text;
}

}  // namespace

CaptureStopCoordinator& CaptureController::stopCoordinator() {
    if (!stopCoordinator_) stopCoordinator_ = std::make_unique<CaptureStopCoordinator>();
    return *stopCoordinator_;
}

std::exception_ptr CaptureController::lastStopFailure() const { return stopCoordinator_ ? stopCoordinator_->failure() : nullptr; }

uint64_t CaptureController::requireStartToken() {
    if (const auto token = stopCoordinator().startToken()) return *token;
    throw MacError::message(nativeFullscreenCleanupPending() ? CaptureStopTexts::startRefusedDisplayReview
                                                             : CaptureStopTexts::startRefusedPending);
}

QCoro::Task<void> CaptureController::stop(CaptureStopRequest wishes, CaptureStopCoordinator::Origin origin) {
    if (!wishes.keepVirtual) clearPark();
    // Gesture windows stay for the capture that follows only when a start
    // replaces this one and keeps the Mac muted across the switch.
    const bool preserve = origin == CaptureStopCoordinator::Origin::startTransition && wishes.keepLocalAudioMuted;
    windows_.setGestureWindows(preserve ? WindowLayoutController::GestureWindows::keepForNextCapture
                                        : WindowLayoutController::GestureWindows::undoAtStop);
    // A display CapCut was refreshed for goes with the capture: CapCut is
    // given back on the original display. The session only beside the display.
    const bool keepVirtual = wishes.keepVirtual && !capCut_.refresh();
    const CaptureStopRequest request{keepVirtual, keepVirtual && wishes.keepSession, wishes.keepLocalAudioMuted};
    auto requested =
        stopCoordinator().request(request, origin, [this](CaptureStopRequest settled) { return runStopCleanup(settled); });
    co_await std::move(requested);
    auto retrying = retryReleasedCapCutHold(wishes.keepLocalAudioMuted);
    co_await std::move(retrying);
    if (lastStopFailure()) {
        auto ending = endHeldStop();
        co_await std::move(ending);
    }
}

QCoro::Task<void> CaptureController::endHeldStop() {
    const auto failure = lastStopFailure();
    // The Mac's own audio comes back whatever the stop asked: a held cleanup
    // may stay held for long. Its own failure changes nothing here.
    localAudio_.retire();
    try {
        auto restoring = localAudio_.awaitRestoration();
        co_await std::move(restoring);
    } catch (...) {
    }
    retainCleanupDiagnostic(failure);
    if (!callbacks.cleanupNotice) co_return;
    const std::string message =
        nativeFullscreenCleanupPending() ? CaptureStopTexts::noticeDisplayReview : CaptureStopTexts::noticeHeld;
    callbacks.cleanupNotice(message + CaptureStopTexts::noticeDetails + firstCharacters(describe(failure)));
}

}  // namespace vantoro
