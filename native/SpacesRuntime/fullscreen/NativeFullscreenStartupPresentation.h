#pragma once

#include "native/SpacesRuntime/fullscreen/NativeTransientFullscreenOwner.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"

namespace vantoro {

// The fullscreen source proven behind a system notice, and the sample that
// proved it; later samples are compared against it.
struct NativeFullscreenStartupPresentation {
    NativeFullscreenSource source;
    NativeTransientFullscreenOwner::Sample sample;

    bool operator==(const NativeFullscreenStartupPresentation&) const = default;
};

}  // namespace vantoro
