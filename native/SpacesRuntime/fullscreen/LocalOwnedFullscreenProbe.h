#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The one native-fullscreen window a local capture probe named on its command
// line, by its full identity; the probe may capture that window and no other.
struct LocalOwnedFullscreenProbe {
    static constexpr const char* option = "--probe-owned-fullscreen-only";

    Window window;

    bool operator==(const LocalOwnedFullscreenProbe&) const = default;

    // The target named by "--probe-owned-fullscreen-only <pid> <window>
    // <epoch>" in the whole argument list (program name first); nothing when
    // the option is absent. The option is accepted only once, beside exactly
    // one "--probe-capture", "--native-spaces" and "--retina-phone", without
    // "--probe-native-display-route" or "--physical". Throws
    // NativeFullscreenSourceFailure::changed for any other request.
    static std::optional<LocalOwnedFullscreenProbe> parse(const std::vector<std::string>& arguments);
    // Returns when `resolved` is this very window (number, pid and owner
    // process epoch); throws NativeFullscreenSourceFailure::changed otherwise.
    void requireExact(const std::optional<Window>& resolved) const;
};

}  // namespace vantoro
