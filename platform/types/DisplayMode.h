#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// A display's mode: its size in points and in pixels (the scale is their
// ratio) and the mode id the display configuration selects it by.
struct DisplayMode {
    int64_t pointWidth = 0;
    int64_t pointHeight = 0;
    int64_t pixelWidth = 0;
    int64_t pixelHeight = 0;
    int32_t modeID = 0;

    bool operator==(const DisplayMode&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DisplayMode, pointWidth, pointHeight, pixelWidth, pixelHeight, modeID)

}  // namespace vantoro::platform
