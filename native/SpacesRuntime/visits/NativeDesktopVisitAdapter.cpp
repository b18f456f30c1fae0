#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

Snapshot NativeDesktopVisitAdapter::snapshot() { return native_.snapshot(); }

Snapshot NativeDesktopVisitAdapter::selectionSnapshot() {
    const RawSpaceObservation observation = native_.rawObservation({});
    return observation.snapshot(observation);
}

uint64_t NativeDesktopVisitAdapter::current(uint32_t display) { return native_.currentSpace(display); }

Rect NativeDesktopVisitAdapter::bounds(uint32_t display) { return native_.bounds(display); }

Rect NativeDesktopVisitAdapter::frame(const Window& window) { return native_.frame(window); }

NativeFrameCapabilities NativeDesktopVisitAdapter::frameCapabilities(const Window& window) {
    return native_.frameCapabilities(window);
}

QCoro::Task<void> NativeDesktopVisitAdapter::setFrame(Window window, Rect target, uint64_t space, std::optional<FrameBox> expectedInitial,
                                                      std::function<bool()> valid, platform::CancellationToken cancellation) {
    auto write = native_.setFrame(window, target, space, expectedInitial, std::move(valid), cancellation);
    co_await write;
}

QCoro::Task<void> NativeDesktopVisitAdapter::pause(platform::CancellationToken cancellation) {
    try {
        auto pause = platform::Clock::current().pause(kPause, cancellation);
        co_await pause;
    } catch (const platform::CancellationError&) {
        throw NativeSpaceFailure(NativeSpaceFailure::Case::cancelled);
    }
}

QCoro::Task<void> NativeDesktopVisitAdapter::select(uint64_t target, uint32_t display, std::function<bool()> valid,
                                                    std::function<void(uint64_t)> beforePress,
                                                    platform::CancellationToken cancellation) {
    DesktopSelectionRequest request;
    request.target = target;
    request.display = display;
    request.valid = std::move(valid);
    request.beforePressOrigin = std::move(beforePress);
    request.cancellation = std::move(cancellation);
    auto selection = native_.selectExistingDesktop(std::move(request));
    co_await selection;
}

}  // namespace vantoro
