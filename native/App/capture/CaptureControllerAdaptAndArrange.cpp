// The capture start's road onto the private display outside native desktop
// mode: the layout controller takes the display's windows out of native full
// screen and saves them, the start adapts the private display to the canvas
// (scale 2, else 1), the windows are arranged on it, and a single window that
// does not fit grows the display. This road keeps no owned-display record
// and no task bringing an app back in front: the stop gives the display back
// through the normal close inside the restore of the windows.
#include "native/App/canvas/DesktopEnlargement.h"
#include "native/App/canvas/DesktopRoute.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/pairing/MacError.h"
#include "native/bridge/VTDesktopAdapter.h"

namespace vantoro {

QCoro::Task<void> CaptureController::adaptAndArrangeDesktop(CaptureStartRun& run, uint32_t display, int currentScale) {
    // Lives across every growth of this start: a second one builds on the first.
    DesktopEnlargement enlargement(run.canvas.width, run.canvas.height);
    auto arranging = windows_.adaptAndArrange(
        display, currentScale, static_cast<int>(run.canvas.scale), run.inputEpoch,
        [this, &run] { return startStillValid(run, false); },
        [this, &run, &enlargement](double factor) { return enlargePrivateDesktop(run, enlargement, factor); },
        [this, &run](int scale) { return adaptPrivateDesktop(run, scale); });
    const AdaptedDisplay adapted = co_await std::move(arranging);
    run.captured = adapted.display;
    geometry_.captureAtScale(adapted.scale);
}

QCoro::Task<AdaptedDisplay> CaptureController::adaptPrivateDesktop(const CaptureStartRun& run, int scale) {
    if (!virtual_) virtual_ = std::make_shared<VTDesktopAdapter>();
    const auto adapter = virtual_;
    auto adapting = DesktopAdaptation::adaptDesktop(
        *adapter, static_cast<uint64_t>(run.canvas.width), static_cast<uint64_t>(run.canvas.height), scale,
        arrangedAdaptationHooks(run, adapter), DesktopAdaptation::Ownership::ordinary);
    const int adaptedScale = co_await std::move(adapting);
    // Local input gave way: the capture shows whatever route stands now, and
    // an adapter that never made or mirrored a display is let go.
    if (windows_.arrangementYielded()) {
        if (const auto route = currentDesktopRoute(*adapter)) {
            if (showsNoDisplay(adapter.get()) && virtual_ == adapter) virtual_.reset();
            co_return *route;
        }
    }
    co_return AdaptedDisplay{adapter->displayID(), adaptedScale};
}

QCoro::Task<std::optional<AdaptedDisplay>> CaptureController::enlargePrivateDesktop(const CaptureStartRun& run,
                                                                                    DesktopEnlargement& enlargement,
                                                                                    double factor) {
    if (!virtual_) co_return std::nullopt;
    const auto canvas = enlargement.grown(factor);
    if (!canvas || !startStillValid(run, false)) co_return std::nullopt;
    const auto adapter = virtual_;
    if (!adaptationMayContinue(run, *adapter)) co_return std::nullopt;
    auto adapting = DesktopAdaptation::adaptDesktop(
        *adapter, static_cast<uint64_t>(canvas->width), static_cast<uint64_t>(canvas->height), static_cast<int>(canvas->scale),
        arrangedAdaptationHooks(run, adapter), DesktopAdaptation::Ownership::ordinary);
    const int adaptedScale = co_await std::move(adapting);
    const auto route = currentDesktopRoute(*adapter);
    if (!route) throw MacError::message(CaptureStartTexts::enlargedDesktopNotReady);
    enlargement.reach(*canvas);
    co_return AdaptedDisplay{route->display, adaptedScale};
}

DesktopAdaptation::Hooks CaptureController::arrangedAdaptationHooks(const CaptureStartRun& run,
                                                                    std::shared_ptr<VTDesktopAdapter> adapter) {
    DesktopAdaptation::Hooks hooks;
    hooks.stillValid = [this, &run] { return startStillValid(run, false); };
    hooks.mayContinue = [this, &run, adapter] { return adaptationMayContinue(run, *adapter); };
    // No owned display to arm before an effect or to record after it.
    hooks.beforeEffect = [] {};
    hooks.recordOwned = [] {};
    return hooks;
}

bool CaptureController::adaptationMayContinue(const CaptureStartRun& run, const VTDesktopAdapter& adapter) {
    if (windows_.interactionRevision() == run.inputEpoch) return true;
    // Local input during an adaptation gives way rather than cancel.
    windows_.yieldToUser(adapter.displayID());
    return false;
}

}  // namespace vantoro
