#pragma once

#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// What a startup readiness proof saw: the Spaces with the windows on them,
// and the display route read at its start. Two proofs are compared with
// sameReadiness(), which tolerates windows coming and going elsewhere; that
// comparison is neither reflexive nor transitive, so a proof is never a key
// of a container and has no equality operator.
class NativeFullscreenReadinessProof {
public:
    // `changed` unless the source's fresh frame is finite, below 1,000,000 in
    // every magnitude and has a positive size; the frame is not kept.
    NativeFullscreenReadinessProof(Snapshot snapshot, NativeMirrorRouteObservation route, const FrameBox& freshFrame);

    const Snapshot& snapshot() const { return snapshot_; }
    const NativeMirrorRouteObservation& route() const { return route_; }

    // The routes are identical, the two snapshots share at least one window,
    // list the same Space descriptors in any order, and no window present in
    // both moved between Spaces.
    static bool sameReadiness(const NativeFullscreenReadinessProof& left, const NativeFullscreenReadinessProof& right);

private:
    Snapshot snapshot_;
    NativeMirrorRouteObservation route_;
};

}  // namespace vantoro
