// CapCut at the capture start: before the display changes, the refresh of a
// CapCut window in front takes it out of full screen under a journal; the
// private display is planned so that CapCut stays readable; and at the
// hand-over to readiness CapCut goes back into full screen (or its main page
// fills the captured display).
#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/capcut/CapCutClockPause.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {

QCoro::Task<void> CaptureController::prepareCapCutRefresh(CaptureStartRun& run) {
    const uint32_t main = platform::DisplayServices::mainDisplayID();
    auto target = CapCutFullscreenRefresh::detect(main);
    if (!target) co_return;
    const bool fullscreen = target->originalFullscreen();
    // Only an exit whose display and input watch can be proven later may be
    // observed again by a stop; without them nothing is done to CapCut.
    std::optional<CapCutPreDisplayBinding> binding;
    if (fullscreen) {
        binding = CapCutPreDisplayBinding::read(main);
        if (!binding || !inputWatch_.complete()) {
            throw CapCutRefreshFailure(CapCutRefreshFailure::Case::changed);
        }
    }
    auto journal = std::make_shared<CapCutRefreshJournal>(target->detected, run.generation);
    const int32_t pid = target->identity().pid;
    const uint32_t window = target->identity().window;
    auto refresh = std::make_shared<CapCutFullscreenRefresh>(
        std::move(*target), [journal](const std::string& phase, std::optional<bool> state) { journal->record(phase, state); });
    refresh->setMainPage(CapCutFullscreenRefresh::largeWindowCount(pid) == 1);
    refresh->setOrderedOut([window] { return CapCutFullscreenRefresh::windowOrderedOut(window); });
    setCapCutRefresh(refresh, fullscreen, run.inputEpoch);
    capCut_.bindExit(std::move(binding));

    // A canvas that cannot keep CapCut readable ends the start before CapCut is touched.
    const auto bounds = platform::DisplayServices::bounds(main).value_or(platform::Rect{});
    SourcePreservingCanvasPlan::makeCapCutRefresh({bounds.width, bounds.height}, run.canvas.width, run.canvas.height,
                                                  run.canvas.scale);
    auto preparing = refresh->prepare([this, &run] { return fullscreenStartValid(run); }, capCutClockPause());
    co_await std::move(preparing);
    // The exit is proven: no stop needs to observe it again.
    capCut_.exitProven();
}

void CaptureController::planCapCutRefresh(const CaptureStartRun& run) {
    if (!capCut_.refresh()) return;
    const auto original = geometry_.originalSourceSize();
    if (!original) throw SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::invalidGeometry);
    geometry_.planCanvas(
        SourcePreservingCanvasPlan::makeCapCutRefresh(*original, run.canvas.width, run.canvas.height, run.canvas.scale));
}

QCoro::Task<void> CaptureController::reenterCapCut(const CaptureStartRun& run) {
    if (!capCut_.refresh()) co_return;
    const auto refresh = capCut_.refresh();
    auto entering = refresh->enterAdapted(
        windows_.fillArea(run.captured), [this, &run] { return fullscreenStartValid(run); }, capCutClockPause());
    co_await std::move(entering);
}

}  // namespace vantoro
