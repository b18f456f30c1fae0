#pragma once

#include <cstdint>

namespace vantoro {

// A canvas a native-fullscreen source is captured at, in the units of a
// planned canvas: pixel width and height and a scale. Its viewport measures
// width / scale by height / scale points.
struct NativeFullscreenCanvas {
    int64_t width = 0;
    int64_t height = 0;
    int64_t scale = 1;

    bool operator==(const NativeFullscreenCanvas&) const = default;
};

}  // namespace vantoro
