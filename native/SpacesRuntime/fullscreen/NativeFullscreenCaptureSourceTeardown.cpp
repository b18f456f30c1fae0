#include <algorithm>

#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/fullscreen/FullscreenCleanupRules.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"

namespace vantoro {
namespace {

using namespace FullscreenReadValues;
using Source = NativeFullscreenCaptureSource;
using Navigation = NativeFullscreenCleanupNavigation;
namespace Rules = FullscreenCleanupRules;

const Space* firstSpace(const NativeMirrorRouteObservation& route, uint64_t id) {
    const auto found = std::find_if(route.spaces.begin(), route.spaces.end(), [&](const Space& space) { return space.id == id; });
    return found == route.spaces.end() ? nullptr : &*found;
}

// The rule the cleanup applies to a route observation: the pending rule
// while the source's return is pending, the front rule otherwise.
void requireStanding(const NativeMirrorRouteObservation& route, const NativeFullscreenSource& source,
                     const Navigation& navigation, const std::set<uint32_t>& admitted, Source::SourceReturn sourceReturn) {
    if (sourceReturn == Source::SourceReturn::pending) {
        Rules::requirePending(route, source, navigation, admitted);
    } else {
        Rules::requireFront(route, navigation, admitted);
    }
}

// The source window's frame under a navigation: read exactly while the
// source's own process is in front, by numbers while the cleanup is display-only.
Rect navigatedFrame(const NativeFullscreenSource& source, const Navigation& navigation) {
    if (navigation.returnsOriginalSource) return Source::exactOffscreenRead(source);
    return Source::displayOnlyCleanupFrame(source, navigation);
}

bool routeKeyedByOnline(const NativeMirrorRouteObservation& route) {
    const auto keys = [](const auto& map) {
        std::set<uint32_t> keys;
        for (const auto& entry : map) keys.insert(entry.first);
        return keys;
    };
    return keys(route.mirrors) == route.online && keys(route.current) == route.online;
}

}  // namespace

NativeFullscreenObservation NativeFullscreenCaptureSource::observeMirroredCleanup(const NativeFullscreenSource& source,
                                                                                  uint32_t physical, uint32_t virtualDisplay,
                                                                                  const Navigation& navigation,
                                                                                  SourceReturn sourceReturn) {
    const auto admitted = Rules::admitted(physical, virtualDisplay);
    const auto before = Rules::readback(physical, virtualDisplay);
    const uint32_t display =
        NativeMirrorDisplayRoute::resolve(physical, virtualDisplay, virtualDisplay, before.first, before.second, std::nullopt);
    requireStanding(before.first, source, navigation, admitted, sourceReturn);

    const Space* sourceSpace = firstSpace(before.first, source.space);
    if (!navigation.returnsOriginalSource && !sourceSpace) {
        const auto observation = vanishedSourceDisplayObservation(source, navigation, display);
        const auto after = Rules::readback(physical, virtualDisplay);
        if (sourceReturn == SourceReturn::pending) changed();
        Rules::requireFront(after.first, navigation, admitted);
        return observation;
    }
    if (!sourceSpace || sourceSpace->display != display || sourceSpace->ordinary) changed();
    const Rect frame = navigatedFrame(source, navigation);
    requireStanding(Rules::readback(physical, virtualDisplay).first, source, navigation, admitted, sourceReturn);
    const Rect viewport = displayBounds(display).value_or(Rect{});
    return NativeFullscreenObservation{source, frame, viewport, true, false};
}

NativeFullscreenObservation NativeFullscreenCaptureSource::observeTeardown(const NativeFullscreenSource& source,
                                                                           uint32_t physical, uint32_t virtualDisplay,
                                                                           TeardownStage stage,
                                                                           const std::optional<Navigation>& navigation,
                                                                           SourceReturn sourceReturn) {
    const auto admitted = Rules::admitted(physical, stage == TeardownStage::released ? 0 : virtualDisplay);
    const auto before = Rules::readback(physical, virtualDisplay);
    const auto& route = before.first;
    if (!(before.first == before.second)) changed();
    if (physical == 0 || route.online.count(physical) == 0 || !routeKeyedByOnline(route)) changed();
    Rules::requireSplit(route, admitted);

    const Space* sourceSpace = firstSpace(route, source.space);
    if (navigation && !navigation->returnsOriginalSource && !sourceSpace) {
        const Space* standing = firstSpace(route, navigation->space);
        if (!standing || admitted.count(standing->display) == 0) changed();
        if (sourceReturn == SourceReturn::pending) changed();
        Rules::requireFront(route, *navigation, admitted);
        const auto observation = vanishedSourceDisplayObservation(source, *navigation, standing->display);
        Rules::requireFront(Rules::readback(physical, virtualDisplay).first, *navigation, admitted);
        return observation;
    }

    if (!sourceSpace || sourceSpace->ordinary || admitted.count(sourceSpace->display) == 0) changed();
    Rect frame;
    if (navigation) {
        requireStanding(route, source, *navigation, admitted, sourceReturn);
        frame = navigatedFrame(source, *navigation);
        requireStanding(Rules::readback(physical, virtualDisplay).first, source, *navigation, admitted, sourceReturn);
    } else {
        const auto current = route.current.find(sourceSpace->display);
        if (current == route.current.end() || current->second != source.space) changed();
        frame = exactRead(source);
    }
    const auto viewport = usableDisplayBounds(sourceSpace->display);
    if (!viewport) unavailable();
    return NativeFullscreenObservation{source, frame, *viewport, true, false};
}

NativeFullscreenObservation NativeFullscreenCaptureSource::pendingCleanupNumericObservation(const NativeFullscreenSource& source,
                                                                                            uint32_t physical,
                                                                                            uint32_t virtualDisplay,
                                                                                            const Navigation& navigation,
                                                                                            MirrorState mirror) {
    const auto admitted = Rules::admitted(physical, virtualDisplay);
    const auto before = Rules::readback(physical, virtualDisplay);
    if (!(before.first == before.second)) changed();
    if (mirror == MirrorState::split) {
        Rules::requireSplit(before.first, admitted);
    } else {
        NativeMirrorDisplayRoute::resolve(physical, virtualDisplay, virtualDisplay, before.first, before.second, std::nullopt);
    }
    const uint32_t display = Rules::requirePending(before.first, source, navigation, admitted);

    const Snapshot snapshot = observedSnapshot();
    const FrameBox frame = numericSourceFrame(source, snapshot, FrameStability::any, SpaceSharing::ownProcess);

    const auto after = Rules::readback(physical, virtualDisplay);
    if (!(after.first == before.first) || !(after.second == before.first)) changed();
    Rules::requireOrdinaryFront();
    Rules::requirePendingSpace(after.first, navigation, admitted);
    const auto viewport = usableDisplayBounds(display);
    if (!viewport) unavailable();
    return NativeFullscreenObservation{source, frame.rect(), *viewport, false, true};
}

}  // namespace vantoro
