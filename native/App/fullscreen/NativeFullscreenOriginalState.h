#pragma once

#include <optional>

#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Rect.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// Where a native-fullscreen capture source stood before the capture: the
// exact window and its own Space, its frame, the viewport it was observed in
// and the physical display's mode. The capture start records it; the display
// teardown returns the source to it.
struct NativeFullscreenOriginalState {
    NativeFullscreenSource source;
    Rect frame;
    Rect viewport;
    // Names this record; a new one unless the caller gives one.
    platform::Uuid adapterID = platform::Uuid::random();
    std::optional<NativeFullscreenOriginalMode> mode;

    bool operator==(const NativeFullscreenOriginalState&) const = default;
};

}  // namespace vantoro
