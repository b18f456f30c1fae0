#include "native/SpacesRuntime/fullscreen/NativeFullscreenReadinessProof.h"

#include <algorithm>
#include <cmath>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"

namespace vantoro {
namespace {

constexpr double kLargestMagnitude = 1'000'000;

bool inRange(double value) { return std::isfinite(value) && std::fabs(value) < kLargestMagnitude; }

bool shareAWindow(const Snapshot& left, const Snapshot& right) {
    return std::any_of(left.membership.begin(), left.membership.end(),
                       [&](const auto& entry) { return right.membership.count(entry.first) == 1; });
}

}  // namespace

NativeFullscreenReadinessProof::NativeFullscreenReadinessProof(Snapshot snapshot, NativeMirrorRouteObservation route,
                                                               const FrameBox& freshFrame)
    : snapshot_(std::move(snapshot)), route_(std::move(route)) {
    const bool usable = inRange(freshFrame.x) && inRange(freshFrame.y) && inRange(freshFrame.width) &&
                        inRange(freshFrame.height) && freshFrame.width > 0 && freshFrame.height > 0;
    if (!usable) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
}

bool NativeFullscreenReadinessProof::sameReadiness(const NativeFullscreenReadinessProof& left,
                                                   const NativeFullscreenReadinessProof& right) {
    using DesktopSelectionIdentity::noWindowMoved;
    using DesktopSelectionIdentity::sameDescriptors;
    return left.route_ == right.route_ && shareAWindow(left.snapshot_, right.snapshot_) &&
           sameDescriptors(left.snapshot_.spaces, right.snapshot_.spaces) &&
           sameDescriptors(right.snapshot_.spaces, left.snapshot_.spaces) && noWindowMoved(left.snapshot_, right.snapshot_) &&
           noWindowMoved(right.snapshot_, left.snapshot_);
}

}  // namespace vantoro
