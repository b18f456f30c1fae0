// The display stages of the cleanup's normal path: the windows the capture
// arranged go back, and inside that restore the private virtual display is
// closed and the physical display proven back in its original mode.
#include <chrono>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/App/capture/stop/UnarmedOwnedDisplayCleanup.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRelease.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;
// The online display list is read into this many entries; a full list may
// have lost some.
constexpr uint32_t kOnlineCapacity = 16;

// How often, and how far apart, the close is checked after it began: about 2 s in all.
constexpr int closeChecks = 20;
constexpr std::chrono::milliseconds closeCheckInterval{100};

}  // namespace

QCoro::Task<void> CaptureController::restoreGestureWindowsAtStop() {
    const auto source = fullscreenSource_.windowID();
    auto leaving = windows_.leaveGestureFullScreen(source);
    co_await std::move(leaving);
    auto restoring = windows_.restoreGestureWindows(source, std::nullopt);
    co_await std::move(restoring);
}

QCoro::Task<void> CaptureController::restoreNormalDisplay(int64_t stopGeneration) {
    setCleanupStage(CaptureCleanupStage::normalDisplayRestore);
    bool displayClosed = !virtual_;
    auto restoring = windows_.restore([this, &displayClosed] { return closeVirtualDisplay(displayClosed); });
    co_await std::move(restoring);
    // The adapter stays for the next run or a local review.
    if (!displayClosed) throw MacError::message(CaptureStopTexts::physicalRestoreUnverified);
    try {
        auto returning = finishFullscreenReturn(stopGeneration, nullptr);
        co_await std::move(returning);
    } catch (...) {
        nativeSpacesStatus_ = CaptureStopTexts::fullscreenReturnHeld;
        throw;
    }
    finishOwnedDisplay();
}

QCoro::Task<void> CaptureController::closeVirtualDisplay(bool& displayClosed) {
    if (!virtual_) co_return;
    const auto adapter = virtual_;
    if (adapter->closeChecked()) {
        virtual_.reset();
        displayClosed = true;
        co_return;
    }
    for (int check = 0; check < closeChecks; ++check) {
        try {
            auto pausing = platform::Clock::current().pause(closeCheckInterval);
            co_await std::move(pausing);
        } catch (const platform::CancellationError&) {
            break;
        }
        if (adapter->normalCloseReady()) {
            if (virtual_ == adapter) virtual_.reset();
            displayClosed = true;
            co_return;
        }
    }
    displayClosed = false;
}

void CaptureController::finishOwnedDisplay() {
    if (!virtual_ && ownedDisplay_ && ownedDisplay_->binding) {
        if (ownedDisplay_->surface == 0 && !ownedDisplay_->surfaceUUID) {
            // Never observed: a record that was never armed is cancelled;
            // one that was (the display may exist) waits for a review.
            if (!ownedDisplay_->session->cancelPreparedOwnedDisplayIfUnarmed()) {
                throw UnarmedOwnedDisplayCleanup::Failure(UnarmedOwnedDisplayCleanup::Failure::Case::armedOrUnknown);
            }
        } else {
            ownedDisplay_->session->finishOwnedDisplay(releaseProof(*ownedDisplay_));
        }
        ownedDisplay_.reset();
    }
    // A return still pending needs the token or adaptation it came from.
    fullscreenSource_.endNavigationUnlessReturning();
}

NativeOwnedDisplayRelease CaptureController::releaseProof(const CaptureOwnedDisplay& owned) const {
    const uint32_t physical = owned.binding->physical;
    const auto mode = Displays::currentMode(physical);
    if (!mode) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::unavailable);
    const auto online = Displays::onlineDisplayList(kOnlineCapacity);
    if (online.error != platform::DisplayError::success || online.count >= kOnlineCapacity) {
        throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::unavailable);
    }
    // A surface without its UUID, or the reverse, is not the display that was observed.
    if ((owned.surface != 0) != owned.surfaceUUID.has_value()) {
        throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    }
    const auto bounds = Displays::bounds(physical).value_or(platform::Rect{});
    NativeOwnedDisplayRelease release;
    release.physical = physical;
    release.retiredSurface = owned.surface;
    release.retiredUUID = owned.surfaceUUID.value_or("");
    release.mode = NativeFullscreenOriginalMode{mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight,
                                                mode->modeID};
    release.bounds = Rect{bounds.x, bounds.y, bounds.width, bounds.height};
    release.physicalMain = Displays::mainDisplayID() == physical;
    release.physicalMirror = Displays::mirrorsDisplay(physical);
    release.online.assign(online.ids.begin(), online.ids.begin() + online.count);
    return release;
}

}  // namespace vantoro
