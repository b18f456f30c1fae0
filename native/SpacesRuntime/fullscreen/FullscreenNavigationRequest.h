#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "native/SpacesRuntime/adapter/NativeFullscreenPreservationPhase.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/ledger/FullscreenNavigationRecord.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// One journaled selection of a fullscreen source's own Space on `display`:
// what FullscreenNavigationOperation::run needs from its caller.
struct FullscreenNavigationRequest {
    // Whether the read and snapshot failures around the press are reported
    // as a cleanup diagnostic (the source's return at stop) or pass unchanged.
    enum class CleanupDiagnostics { off, on };

    const NativeSpaceAdapter* adapter = nullptr;
    FullscreenNavigationJournal* journal = nullptr;
    NativeFullscreenSource source;
    uint32_t display = 0;
    // The snapshot the caller took before; the arming step must see it unchanged.
    Snapshot before;
    // The record armed right before the press; its phase is set by the run.
    FullscreenNavigationRecord record;
    // The caller's whole validity test (cancellation, deadline, authority).
    std::function<bool()> valid;
    // The caller's read step (a two-pass observation keeping its window set).
    std::function<RawSpaceObservation()> read;
    std::function<void(NativeFullscreenPreservationPhase)> diagnose;
    std::set<Window> retaining;
    platform::CancellationToken cancellation;
    CleanupDiagnostics cleanupDiagnostics = CleanupDiagnostics::off;
};

}  // namespace vantoro
