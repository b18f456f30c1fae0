#include "native/App/canvas/DesktopRoute.h"

#include <cmath>

#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {
namespace {

namespace Displays = platform::DisplayServices;

constexpr double kScaleTolerance = 0.01;

}  // namespace

std::optional<int> currentDisplayScale(uint32_t display) {
    if (display == 0 || !Displays::isOnline(display)) return std::nullopt;
    const auto mode = Displays::currentMode(display);
    if (!mode || mode->pointWidth <= 0) return std::nullopt;
    const double ratio = static_cast<double>(mode->pixelWidth) / static_cast<double>(mode->pointWidth);
    for (const int scale : {1, 2}) {
        if (std::fabs(ratio - scale) < kScaleTolerance) return scale;
    }
    return std::nullopt;
}

std::optional<DisplayRoute> currentDesktopRoute(const VTDesktopAdapter& adapter) {
    for (const uint32_t candidate : {adapter.displayID(), adapter.physicalDisplayID(), Displays::mainDisplayID()}) {
        if (const auto scale = currentDisplayScale(candidate)) return DisplayRoute{candidate, *scale};
    }
    return std::nullopt;
}

}  // namespace vantoro
