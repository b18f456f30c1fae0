#pragma once

#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The one native-fullscreen window a local capture probe named on its command
// line, by its full identity; the probe may capture that window and no other.
struct LocalOwnedFullscreenProbe {
    Window window;

    bool operator==(const LocalOwnedFullscreenProbe&) const = default;
};

}  // namespace vantoro
