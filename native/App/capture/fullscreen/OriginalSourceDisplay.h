#pragma once

#include <cstdint>

#include "platform/types/Rect.h"
#include "platform/types/Size.h"

namespace vantoro {

// The display a capture's source was shown on before the capture changed
// anything: which one, its mode and its bounds, recorded once per capture so
// that later stages can prove the original desktop still stands and give it
// back.
struct OriginalSourceDisplay {
    uint32_t display = 0;
    int32_t modeID = 0;
    platform::Rect bounds;

    platform::Size size() const { return {bounds.width, bounds.height}; }
    // Reads `display`: its bounds, its mode and its bounds again. Throws
    // NativeFullscreenSourceFailure::changed without a mode or when the two
    // bounds differ (the display was changing while it was read).
    static OriginalSourceDisplay read(uint32_t display);
    // The display is not 0, has a mode with the recorded id and exactly the
    // recorded bounds.
    bool matchesLive() const;
};

}  // namespace vantoro
