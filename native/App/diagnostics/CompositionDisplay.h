#pragma once

#include <cstdint>

#include "native/SpacesRuntime/model/Rect.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro::NativeFullscreenCompositionProbe {

// One of the two capture displays in a census, with its current mode.
struct Display {
    uint32_t id = 0;
    // The display this one mirrors; 0 for none.
    uint32_t mirror = 0;
    Rect frame;
    int64_t width = 0;
    int64_t height = 0;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    int32_t modeID = 0;

    bool operator==(const Display&) const = default;

    // Throws JsonWriteError for a frame that is not finite.
    platform::JsonFields::Json toJson() const;
    static Display fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro::NativeFullscreenCompositionProbe
