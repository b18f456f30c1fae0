#pragma once

#include <cstdint>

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
};

}  // namespace vantoro
