// The display stages of the cleanup's normal path: the windows the capture
// arranged go back, and inside that restore the private virtual display is
// closed and the physical display proven back in its original mode.
#include <chrono>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/CaptureStopTexts.h"
#include "native/App/pairing/MacError.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

// How often, and how far apart, the close is checked after it began: about 2 s in all.
constexpr int closeChecks = 20;
constexpr std::chrono::milliseconds closeCheckInterval{100};

}  // namespace

QCoro::Task<void> CaptureController::restoreGestureWindowsAtStop() {
    const auto source = captureSourceWindowID();
    auto leaving = windows_.leaveGestureFullScreen(source);
    co_await std::move(leaving);
    auto restoring = windows_.restoreGestureWindows(source, std::nullopt);
    co_await std::move(restoring);
}

QCoro::Task<void> CaptureController::restoreNormalDisplay() {
    setCleanupStage(CaptureCleanupStage::normalDisplayRestore);
    bool displayClosed = !virtual_;
    auto restoring = windows_.restore([this, &displayClosed] { return closeVirtualDisplay(displayClosed); });
    co_await std::move(restoring);
    // The adapter stays for the next run or a local review.
    if (!displayClosed) throw MacError::message(CaptureStopTexts::physicalRestoreUnverified);
    // No fullscreen return is ever pending in this build, so finishing it is
    // nothing; the journaled close of an owned display is not built yet.
    requireOwnedDisplayClosed();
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

void CaptureController::requireOwnedDisplayClosed() const {
    if (!virtual_ && ownedDisplaySession_ && ownedDisplayBinding_)
        throw MacError::message(CaptureStopTexts::ownedDisplayCloseUnavailable);
}

}  // namespace vantoro
