#include <algorithm>
#include <functional>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeBeforeAdaptRoute.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro {
namespace {

using Source = NativeFullscreenCaptureSource;
using Displays = Source::AdaptedDisplays;
using namespace FullscreenReadValues;

struct RouteRead {
    NativeMirrorRouteObservation first;
    NativeMirrorRouteObservation second;

    bool operator==(const RouteRead&) const = default;
};

RouteRead routeRead() {
    const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
    auto first = adapter.mirrorRouteObservation();
    return RouteRead{std::move(first), adapter.mirrorRouteObservation()};
}

// The mirror route stands and carries the Spaces on `managed`.
void requireRouteToManaged(const RouteRead& read, const Displays& displays) {
    const uint32_t resolved = NativeMirrorDisplayRoute::resolve(displays.physical, displays.virtualDisplay, displays.captured,
                                                                read.first, read.second, displays.managed);
    if (resolved != displays.managed) changed();
}

bool currentIsSource(const NativeMirrorRouteObservation& route, uint32_t display, const NativeFullscreenSource& source) {
    const auto current = route.current.find(display);
    return current != route.current.end() && current->second == source.space;
}

// The display's current Space is the source's, listed on it as a fullscreen Space.
bool sourceSpacePresent(const NativeMirrorRouteObservation& route, uint32_t display, const NativeFullscreenSource& source) {
    const bool listed = std::any_of(route.spaces.begin(), route.spaces.end(), [&](const Space& space) {
        return space.id == source.space && space.display == display && !space.ordinary;
    });
    return currentIsSource(route, display, source) && listed;
}

bool sameProcess(const NativeFullscreenSource& source) {
    return VTNativeSpaceBridge::processEpoch(source.window.pid) == source.window.processEpoch;
}

bool viewportUsable(const std::optional<Rect>& viewport) { return viewport && usable(*viewport); }

// Resolution gives exactly this source before and after the off-screen read of its frame.
Rect startupFrame(const NativeFullscreenSource& source, uint32_t display) {
    if (!Source::startupSourceMatches(source, display)) changed();
    const Rect frame = Source::exactOffscreenRead(source);
    if (!Source::startupSourceMatches(source, display)) changed();
    return frame;
}

// The readiness proof around one snapshot, with `stillShown` as the
// check that the display still shows the source.
NativeFullscreenReadinessProof readiness(const NativeFullscreenSource& source, const Displays& displays,
                                         const std::function<bool()>& stillShown, Source::SpaceSharing sharing) {
    const RouteRead before = routeRead();
    requireRouteToManaged(before, displays);
    if (!currentIsSource(before.first, displays.managed, source)) changed();
    if (!stillShown() || !sameProcess(source)) changed();

    Snapshot snapshot = observedSnapshot();
    const FrameBox fresh = Source::numericSourceFrame(source, snapshot, Source::FrameStability::any, sharing);

    const RouteRead after = routeRead();
    if (!(before == after)) changed();
    requireRouteToManaged(after, displays);
    if (!stillShown() || !sameProcess(source)) changed();
    return NativeFullscreenReadinessProof(std::move(snapshot), before.first, fresh);
}

}  // namespace

NativeFullscreenReadinessProof NativeFullscreenCaptureSource::startupReadinessProof(
    const NativeFullscreenSource& source, const AdaptedDisplays& displays,
    const std::optional<NativeFullscreenStartupPresentation>& presentation) {
    return readiness(
        source, displays, [&] { return startupNumericMatches(source, displays.managed, presentation); },
        SpaceSharing::ownProcess);
}

NativeFullscreenReadinessProof NativeFullscreenCaptureSource::readinessProof(const NativeFullscreenSource& source,
                                                                             const AdaptedDisplays& displays) {
    return readiness(
        source, displays, [&] { return frontmostIs(source.window.pid); }, SpaceSharing::sourceAlone);
}

bool NativeFullscreenCaptureSource::startupNumericMatches(
    const NativeFullscreenSource& source, uint32_t display,
    const std::optional<NativeFullscreenStartupPresentation>& presentation) {
    if (presentation) {
        if (!(presentation->source == source)) return false;
        return noticeSample(display, uptime() + kNumericSeconds) == presentation->sample;
    }
    if (!frontmostIs(source.window.pid) || !sameProcess(source)) return false;
    const RouteRead read = routeRead();
    return read.first == read.second && sourceSpacePresent(read.first, display, source);
}

std::optional<NativeFullscreenStartupPresentation> NativeFullscreenCaptureSource::startupPresentation(
    const NativeFullscreenSource& source, uint32_t display) {
    const auto front = platform::FrontmostApplication::current();
    if (front && NativeCanonicalTransientForeground::systemNotice(front->bundleIdentifier, front->executablePath)) {
        auto presentation = currentNoticePresentation(display);
        if (!(presentation.source == source)) changed();
        return presentation;
    }
    if (!startupSourceMatches(source, display)) changed();
    return std::nullopt;
}

bool NativeFullscreenCaptureSource::startupSourceMatches(const NativeFullscreenSource& source, uint32_t display) {
    return captureBeforeAdapt(display) == std::optional(source);
}

NativeFullscreenObservation NativeFullscreenCaptureSource::observeBeforeAdapt(const NativeFullscreenSource& source,
                                                                              uint32_t display) {
    const auto admittedReadback = [&] {
        const NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        const auto readback = adapter.mirrorRouteReadback(display, 0, display);
        NativeBeforeAdaptRoute::admit(source, display, [&] { return readback; });
        return readback;
    };
    const auto before = admittedReadback();
    const Rect frame = startupFrame(source, display);
    const auto viewport = displayBounds(display);
    const auto after = admittedReadback();
    if (!(before.first == after.first) || !(before.second == after.second) || !viewportUsable(viewport)) changed();
    return NativeFullscreenObservation{source, frame, *viewport, true, false};
}

NativeFullscreenObservation NativeFullscreenCaptureSource::observeStartup(const NativeFullscreenSource& source,
                                                                          const AdaptedDisplays& displays) {
    const RouteRead before = routeRead();
    requireRouteToManaged(before, displays);
    if (!sourceSpacePresent(before.first, displays.managed, source)) changed();
    const Rect frame = startupFrame(source, displays.managed);
    const auto viewport = displayBounds(displays.captured);
    if (!(routeRead() == before) || !viewportUsable(viewport)) changed();
    return NativeFullscreenObservation{source, frame, *viewport, true, false};
}

NativeFullscreenObservation NativeFullscreenCaptureSource::observe(const NativeFullscreenSource& source,
                                                                   const AdaptedDisplays& displays) {
    const RouteRead read = routeRead();
    requireRouteToManaged(read, displays);
    if (!sourceSpacePresent(read.first, displays.managed, source)) changed();
    const Rect frame = exactRead(source);
    const auto viewport = usableDisplayBounds(displays.captured);
    if (!viewport) unavailable();
    return NativeFullscreenObservation{source, frame, *viewport, true, false};
}

}  // namespace vantoro
