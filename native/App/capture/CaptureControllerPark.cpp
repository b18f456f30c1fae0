// The park after a session failure: the stream stops but the private display
// and its Spaces session stay, so that the viewer may come back to them,
// until the owner touches the Mac or the time runs out.
#include <chrono>
#include <cmath>

#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/EventMonitors.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/MainQueue.h"

namespace vantoro {
namespace {

// Mouse buttons down and dragged, key down and scroll wheel.
constexpr uint64_t kParkInputMask = 0x0A4004CA;
constexpr int64_t kParkedCode = 7200;
constexpr int64_t kParkInputCode = 7202;

}  // namespace

bool CaptureController::canPark() const {
    return virtual_ && virtual_->displayID() != 0 && !capCut_.refresh() && !lastStopFailure();
}

QCoro::Task<bool> CaptureController::park(double seconds) {
    // A second park replaces the first rather than leave its monitor and
    // timer behind.
    clearPark();
    const bool parkable = canPark();
    auto stopping = stop({parkable, parkable, false}, CaptureStopCoordinator::Origin::external);
    co_await std::move(stopping);
    if (!parkable || lastStopFailure()) co_return false;
    if (!virtual_ || virtual_->displayID() == 0) {
        auto full = stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external);
        co_await std::move(full);
        co_return false;
    }
    park_ = std::make_unique<CapturePark>(platform::Clock::current().uptimeSeconds() + seconds);
    const std::weak_ptr<CaptureController*> alive = alive_;
    park_->holdMonitor(platform::EventMonitors::addGlobal(kParkInputMask, [alive](const platform::InputEvent& event) {
        // The application's own remote input is not the owner's.
        if (event.userData == ownInputMarker) return;
        const int32_t type = event.type;
        platform::MainQueue::async([alive, type] {
            if (const auto controller = alive.lock()) (*controller)->endParkOnInput(type);
        });
    }));
    const auto length = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    auto timer = platform::MainTask::start([alive, length](platform::CancellationToken token) -> QCoro::Task<void> {
        try {
            auto sleeping = platform::Clock::current().pause(length, token);
            co_await std::move(sleeping);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (token.isCancelled()) co_return;
        if (const auto controller = alive.lock()) (*controller)->endParkOnTimeout();
    });
    // A timer that ended at once has already ended the park it belonged to.
    if (park_) park_->holdTimer(std::move(timer));
    noteDiagnosticEvent(kEvidenceStage, 0, static_cast<int64_t>(std::floor(seconds)), kParkedCode);
    co_return true;
}

void CaptureController::endParkOnInput(int32_t type) {
    if (!park_ || park_->adoptedByStart()) return;
    noteDiagnosticEvent(kEvidenceStage, 0, type, kParkInputCode);
    clearPark();
    if (callbacks.parkEnded) callbacks.parkEnded();
}

void CaptureController::endParkOnTimeout() {
    if (!park_ || park_->adoptedByStart()) return;
    clearPark();
    if (callbacks.parkEnded) callbacks.parkEnded();
}

void CaptureController::clearPark() { park_.reset(); }

std::optional<double> CaptureController::parkedUntil() const {
    return park_ ? std::optional<double>(park_->until()) : std::nullopt;
}

void CaptureController::setParkedUntilForTesting(std::optional<double> until) {
    if (!until) {
        clearPark();
    } else if (park_) {
        park_->setUntil(*until);
    } else {
        park_ = std::make_unique<CapturePark>(*until);
    }
}

}  // namespace vantoro
