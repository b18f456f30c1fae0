#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types/PixelBuffer.h"
#include "platform/machine/CaptureScene.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {

// What a display shows, reduced to filled rectangles in the pixels of a
// capture of `width` by `height`: the desktop, the windows on screen there
// (back to front) and the pointer. Two equal pictures render the same
// pixels, which is how the stream tells an unchanged screen.
struct ScreenPicture {
    struct Fill {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        CaptureScene::Color color{};
        bool operator==(const Fill&) const = default;
    };

    int32_t width = 0;
    int32_t height = 0;
    std::vector<Fill> fills;  // the first is the desktop

    bool operator==(const ScreenPicture&) const = default;

    // Nothing when the machine has no such display. The pointer is drawn when
    // `cursor` is set; the windows in `excluded` are left out.
    static std::optional<ScreenPicture> of(const SimState& state, uint32_t display, int32_t width, int32_t height, bool cursor,
                                           const std::vector<uint32_t>& excluded = {});
    // The picture as an NV12 buffer, BT.709 video range, rows packed.
    platform::PixelBuffer render() const;

    // BT.709 video-range luma and chroma of an RGB colour.
    static std::array<uint8_t, 3> ycbcr(const CaptureScene::Color& color);
};

}  // namespace vantoro::sim
