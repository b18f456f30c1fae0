#pragma once

#include <optional>

#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "platform/Rect.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What a capture whose source is a native-fullscreen window recorded of it
// before anything changed: the exact window and its Space, its frame, the
// viewport it was observed in, an identifier of this record and the
// physical display's original mode. The capture controller keeps it while it
// holds such a source; the stop returns the source to it.
struct NativeFullscreenOriginalState {
    NativeFullscreenSource source;
    platform::Rect frame;
    platform::Rect viewport;
    platform::Uuid adapterID = platform::Uuid::random();
    std::optional<NativeFullscreenOriginalMode> mode;

    bool operator==(const NativeFullscreenOriginalState&) const = default;
};

}  // namespace vantoro
