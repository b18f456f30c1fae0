#pragma once

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// What the screens keep from windows, in points: the menu bar at the top of
// every screen and the Dock at the bottom of the main screen (0 when hidden).
struct ScreenInsets {
    double menuBar = 25;
    double dock = 70;

    bool operator==(const ScreenInsets&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ScreenInsets, menuBar, dock)

}  // namespace vantoro::sim
