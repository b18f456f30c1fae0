#pragma once

#include <cstdint>

namespace vantoro {

// The initial canvas of the owned-fullscreen probe, in the units of a planned
// canvas: pixel width and height and a scale.
struct NativeFullscreenCanvas {
    int64_t width = 0;
    int64_t height = 0;
    int64_t scale = 1;

    bool operator==(const NativeFullscreenCanvas&) const = default;
};

}  // namespace vantoro
