#include "platform/mac/Screens.h"

#include <algorithm>

#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::Screens {
namespace {

// A display's bounds (origin at the top left of the main display, y down) in
// screen coordinates (origin at the bottom left of the main screen, y up).
Rect screenFrame(const Rect& bounds, double mainHeight) {
    return Rect{bounds.x, mainHeight - (bounds.y + bounds.height), bounds.width, bounds.height};
}

Screen screenOf(const sim::Display& display, double mainHeight, const sim::ScreenInsets& insets) {
    Screen screen;
    screen.deviceDescription = {{"NSScreenNumber", display.id}};
    screen.frame = screenFrame(display.bounds, mainHeight);
    const double dock = display.isMain ? insets.dock : 0;
    screen.visibleFrame = Rect{screen.frame.x, screen.frame.y + dock, screen.frame.width,
                               std::max(0.0, screen.frame.height - insets.menuBar - dock)};
    return screen;
}

std::vector<Screen> screensFrom(const nlohmann::json& value) {
    std::vector<Screen> screens;
    for (const auto& item : value) {
        screens.push_back({item.at("deviceDescription"), item.at("frame").get<Rect>(), item.at("visibleFrame").get<Rect>(),
                           item.value("maximumFramesPerSecond", int64_t{60})});
    }
    return screens;
}

}  // namespace

std::vector<Screen> screens() {
    const auto call = sim::SimulatedOperation::call("screens");
    if (!call || sim::SimulatedOperation::failed(*call)) return {};
    if (const auto* value = sim::SimulatedOperation::returned(*call)) return screensFrom(*value);
    const sim::SimState& state = *call->state;
    const sim::Display* main = state.mainDisplay();
    if (!main) return {};
    std::vector<Screen> screens{screenOf(*main, main->bounds.height, state.screenInsets)};
    for (const auto& display : state.displays) {
        if (!display.isMain && !display.mirrorOf) screens.push_back(screenOf(display, main->bounds.height, state.screenInsets));
    }
    return screens;
}

}  // namespace vantoro::platform::Screens
