#pragma once

#include <cstdint>
#include <set>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationRequest.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// The rules shared by the Space selections that keep a fullscreen source's
// Space current and the reads that prepare them.
class FullscreenNavigationOperation final {
public:
    FullscreenNavigationOperation() = delete;

    // The snapshot of a two-pass observation in which `display` shows the
    // source's fullscreen Space once and the source window belongs to that
    // Space alone. JournalError::invalidProof for an observation that is not
    // two complete passes or does not validate;
    // NativeSpaceFailure::identityChanged when the source is not so placed.
    static Snapshot snapshot(const RawSpaceObservation& observation, const NativeFullscreenSource& source, uint32_t display);
    // The windows `observation` places on any Space: the set a navigation's
    // first read fixes for every later read of the same operation.
    static std::set<Window> windowsOnSpaces(const RawSpaceObservation& observation);

    // The route of a return once the private virtual display is gone: two
    // equal readings in which `physical` is online, mirrors nothing and is
    // mirrored by nothing, `oldVirtual` is offline, every Space is on an
    // online display, and `physical` holds the source's fullscreen Space and
    // a current Space of its own. NativeSpaceFailure::identityChanged otherwise.
    // The journaled selection: selects the source's Space on the request's
    // display, arming the record "unknown" right before the press (only when
    // a fresh snapshot is identical to `before` and the request is still
    // valid), then proves the display shows the source Space with the same
    // Space descriptors and no window moved, and confirms the record. An
    // arming refusal is NativeSpaceFailure::identityChanged with no record
    // and no press; after the press a doubt is NativeSpaceFailure::unknown
    // (or identityChanged for a changed read-back) with the record left
    // "unknown". With cleanup diagnostics on, a failed read or snapshot before
    // or after the press is a NativeFullscreenCleanupDiagnostic. The
    // selection's own errors pass on.
    static QCoro::Task<void> run(FullscreenNavigationRequest request);

    static void admitUnmirrored(const NativeMirrorRouteReadback& readback, uint32_t physical, uint32_t oldVirtual,
                                const NativeFullscreenSource& source);
};

}  // namespace vantoro
