#include "native/SpacesRuntime/fullscreen/NativeTransientFullscreenOwner.h"

#include <algorithm>
#include <vector>

#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

namespace vantoro {
namespace {

using Failure = NativeFullscreenSourceFailure;

[[noreturn]] void fail(Failure::Case value) { throw Failure(value); }

// The candidates split by their fullscreen answer, in ascending window number.
struct Classification {
    std::vector<Window> fullscreen;
    std::vector<Window> unresolved;

    bool operator==(const Classification&) const = default;
};

Classification classify(const std::set<Window>& candidates, const NativeTransientFullscreenOwner::FullscreenRead& isFullscreen) {
    std::vector<Window> ordered(candidates.begin(), candidates.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const Window& a, const Window& b) { return a.id < b.id; });
    Classification result;
    for (const Window& window : ordered) {
        const auto answer = isFullscreen(window);
        if (!answer) {
            result.unresolved.push_back(window);
        } else if (*answer) {
            result.fullscreen.push_back(window);
        }
    }
    return result;
}

bool exactlyOneSpaceOn(const NativeMirrorRouteObservation& route, uint64_t id, uint32_t display) {
    return std::count_if(route.spaces.begin(), route.spaces.end(),
                         [&](const Space& space) { return space.id == id && space.display == display && !space.ordinary; }) == 1;
}

}  // namespace

void NativeTransientFullscreenOwner::Sample::validate() const {
    const auto shown = route.current.find(display);
    const bool consistent = notice.pid > 0 && notice.birth != 0 &&
                            NativeCanonicalTransientForeground::systemNotice(notice.bundle, notice.executable) && display != 0 &&
                            current != 0 && route.online.count(display) == 1 && shown != route.current.end() &&
                            shown->second == current && exactlyOneSpaceOn(route, current, display) &&
                            candidates.size() <= kMaximumCandidates &&
                            std::all_of(candidates.begin(), candidates.end(), [&](const Window& window) {
                                return window.id != 0 && window.pid >= 1 && window.pid != notice.pid && window.processEpoch != 0;
                            });
    if (!consistent) fail(Failure::Case::unavailable);
}

NativeFullscreenSource NativeTransientFullscreenOwner::read(const SampleRead& sample, const FullscreenRead& isFullscreen,
                                                            const Confirmation& confirm) {
    const Sample first = sample();
    first.validate();
    const Classification firstClasses = classify(first.candidates, isFullscreen);
    if (firstClasses.fullscreen.size() != 1) fail(Failure::Case::unavailable);
    const Window owner = firstClasses.fullscreen.front();
    const bool ownerCounted = first.census.count(owner) == 1;
    const bool unresolvedAreOwners =
        std::all_of(firstClasses.unresolved.begin(), firstClasses.unresolved.end(),
                    [&](const Window& w) { return w.pid == owner.pid && w.processEpoch == owner.processEpoch; });
    if (!ownerCounted || !unresolvedAreOwners) fail(Failure::Case::unavailable);
    confirm(owner, first.notice);

    const Sample second = sample();
    second.validate();
    if (!(second == first)) fail(Failure::Case::changed);
    if (!(classify(second.candidates, isFullscreen) == firstClasses)) fail(Failure::Case::changed);
    confirm(owner, second.notice);
    return NativeFullscreenSource{owner, first.current};
}

}  // namespace vantoro
