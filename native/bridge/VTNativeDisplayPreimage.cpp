#include "native/bridge/VTNativeDisplayPreimage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/mac/DisplayServices.h"

namespace vantoro {
namespace {

using platform::DisplayServices::bounds;
using platform::DisplayServices::currentMode;

bool isFinite(const platform::DisplayRect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

std::optional<nlohmann::json> stateOf(uint32_t display) {
    const auto rect = bounds(display);
    const auto mode = currentMode(display);
    if (!rect || !mode || !isFinite(*rect)) return std::nullopt;
    return nlohmann::json{{"id", display},
                          {"mirror", platform::DisplayServices::mirrorsDisplay(display)},
                          {"main", platform::DisplayServices::mainDisplayID() == display ? 1 : 0},
                          {"x", rect->x},
                          {"y", rect->y},
                          {"width", rect->width},
                          {"height", rect->height},
                          {"modeWidth", static_cast<uint64_t>(mode->pointWidth)},
                          {"modeHeight", static_cast<uint64_t>(mode->pointHeight)},
                          {"pixelWidth", static_cast<uint64_t>(mode->pixelWidth)},
                          {"pixelHeight", static_cast<uint64_t>(mode->pixelHeight)},
                          {"modeID", mode->modeID}};
}

}  // namespace

std::optional<nlohmann::json> VTNativeDisplayPreimage(uint32_t physical, uint32_t virtualDisplay) {
    if (physical == 0 || physical == virtualDisplay) return std::nullopt;
    const auto online = platform::DisplayServices::onlineDisplayList(3);
    if (online.error != platform::DisplayError::success) return std::nullopt;
    std::vector<uint32_t> expected{physical};
    if (virtualDisplay != 0) expected.push_back(virtualDisplay);
    std::vector<uint32_t> found = online.ids;
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    if (found != expected) return std::nullopt;

    nlohmann::json states = nlohmann::json::array();
    for (uint32_t display : {physical, virtualDisplay}) {
        if (display == 0) continue;
        auto state = stateOf(display);
        if (!state) return std::nullopt;
        states.push_back(std::move(*state));
    }
    return nlohmann::json{{"states", std::move(states)}};
}

}  // namespace vantoro
