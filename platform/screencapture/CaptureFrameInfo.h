#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/types/DisplayMode.h"
#include "platform/types/Rect.h"

namespace vantoro::platform {

// The per-frame information the framework attaches to a screen sample.
namespace CaptureFrameInfo {

// For a picture `width` pixels wide of a display of `bounds` in `mode`:
// `status`, the content rectangle (the whole display, in points, as a
// rectangle's dictionary), the content scale and the display's pixels per point.
nlohmann::json of(const Rect& bounds, const DisplayMode& mode, int32_t width, int64_t status);

}  // namespace CaptureFrameInfo
}  // namespace vantoro::platform
