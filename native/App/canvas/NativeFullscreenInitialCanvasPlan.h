#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/App/canvas/NativeFullscreenCanvas.h"
#include "native/SpacesRuntime/fullscreen/LocalOwnedFullscreenProbe.h"

namespace vantoro {

// The first canvas of an owned-fullscreen capture probe, named on its command
// line by "--probe-fullscreen-initial-logical-width". Every refusal, a
// malformed command line included, is NativeFullscreenSourceFailure::changed.
struct NativeFullscreenInitialCanvasPlan {
    NativeFullscreenInitialCanvasPlan() = delete;

    static constexpr const char* option = "--probe-fullscreen-initial-logical-width";

    // Nothing when `arguments` (the program name first) lacks the option.
    // Otherwise the canvas of the given width in the aspect of the canvas it
    // replaces (`width` x `height`) at scale 1, when the option is given once
    // with a width of 1 to 3840, a probe window is bound, the probe's other
    // options are present and no physical or route-only option is.
    static std::optional<NativeFullscreenCanvas> parse(const std::vector<std::string>& arguments,
                                                       const std::optional<LocalOwnedFullscreenProbe>& bound, int64_t width,
                                                       int64_t height);
    // Refuses a canvas that is not at scale 1, smaller than the canvas it
    // replaces on either side, unaligned, outside the limits, more than half
    // again its area, or of another aspect.
    static void validate(const NativeFullscreenCanvas& canvas, int64_t width, int64_t height, int64_t actualScale);
};

}  // namespace vantoro
