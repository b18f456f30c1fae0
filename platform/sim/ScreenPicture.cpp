#include "platform/sim/ScreenPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantoro::sim {
namespace {

// The pointer, in points: a square big enough to see at any capture size.
constexpr double kPointerSize = 12;
constexpr CaptureScene::Color kPointerColor{250, 250, 250};

ScreenPicture::Fill scaled(const platform::Rect& frame, const platform::Rect& bounds, double sx, double sy, int32_t width,
                           int32_t height, const CaptureScene::Color& color) {
    const auto left = std::clamp<int64_t>(std::llround((frame.x - bounds.x) * sx), 0, width);
    const auto top = std::clamp<int64_t>(std::llround((frame.y - bounds.y) * sy), 0, height);
    const auto right = std::clamp<int64_t>(std::llround((frame.x + frame.width - bounds.x) * sx), 0, width);
    const auto bottom = std::clamp<int64_t>(std::llround((frame.y + frame.height - bounds.y) * sy), 0, height);
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top), color};
}

uint8_t clampByte(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::array<uint8_t, 3> ScreenPicture::ycbcr(const CaptureScene::Color& color) {
    const double r = color[0] / 255.0;
    const double g = color[1] / 255.0;
    const double b = color[2] / 255.0;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {clampByte(16 + 219 * y), clampByte(128 + 224 * (b - y) / 1.8556), clampByte(128 + 224 * (r - y) / 1.5748)};
}

std::optional<ScreenPicture> ScreenPicture::of(const SimState& state, uint32_t displayID, int32_t width, int32_t height,
                                               bool cursor, const std::vector<uint32_t>& excluded) {
    const Display* display = state.display(displayID);
    if (!display || width <= 0 || height <= 0) return std::nullopt;
    const auto& bounds = display->bounds;
    const double sx = bounds.width > 0 ? width / bounds.width : 0;
    const double sy = bounds.height > 0 ? height / bounds.height : 0;
    ScreenPicture picture{width, height, {{0, 0, width, height, state.capture.desktopColor}}};
    const auto current = [&](const Window& window) { return window.spaces.contains(display->currentSpace); };
    // The window list runs front to back; painting runs back to front.
    for (auto window = state.windows.rbegin(); window != state.windows.rend(); ++window) {
        if (!window->onScreen || !current(*window) || !window->frame.intersects(bounds)) continue;
        if (std::find(excluded.begin(), excluded.end(), window->number) != excluded.end()) continue;
        auto fill = scaled(window->frame, bounds, sx, sy, width, height, state.capture.windowColor(window->number));
        if (fill.width > 0 && fill.height > 0) picture.fills.push_back(fill);
    }
    const platform::Rect pointer{state.hid.pointerX, state.hid.pointerY, kPointerSize, kPointerSize};
    if (cursor && pointer.intersects(bounds)) {
        auto fill = scaled(pointer, bounds, sx, sy, width, height, kPointerColor);
        if (fill.width > 0 && fill.height > 0) picture.fills.push_back(fill);
    }
    return picture;
}

platform::PixelBuffer ScreenPicture::render() const {
    const int32_t lumaStride = (width + 1) & ~1;
    const int32_t chromaRows = (height + 1) / 2;
    auto luma = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(lumaStride) * height);
    auto chroma = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(lumaStride) * chromaRows);
    for (const auto& fill : fills) {
        const auto [y, cb, cr] = ycbcr(fill.color);
        for (int32_t row = fill.y; row < fill.y + fill.height; ++row) {
            std::memset(luma->data() + static_cast<size_t>(row) * lumaStride + fill.x, y, fill.width);
        }
        // A chroma sample covers two by two pixels; an edge on an odd pixel
        // takes the colour of the fill that covers the sample's first pixel.
        const int32_t left = (fill.x + 1) / 2;
        const int32_t right = (fill.x + fill.width + 1) / 2;
        for (int32_t row = (fill.y + 1) / 2; row < (fill.y + fill.height + 1) / 2; ++row) {
            uint8_t* pairs = chroma->data() + static_cast<size_t>(row) * lumaStride;
            for (int32_t column = left; column < right; ++column) {
                pairs[2 * column] = cb;
                pairs[2 * column + 1] = cr;
            }
        }
    }
    return {width, height, lumaStride, lumaStride, std::move(luma), std::move(chroma)};
}

}  // namespace vantoro::sim
