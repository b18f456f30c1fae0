#include "native/App/capcut/CapCutPreDisplayBinding.h"

#include "platform/mac/DisplayServices.h"

namespace vantoro {

std::optional<CapCutPreDisplayBinding> CapCutPreDisplayBinding::read(uint32_t display) {
    namespace Displays = platform::DisplayServices;
    if (display == 0 || Displays::mainDisplayID() != display || !Displays::isOnline(display)) return std::nullopt;
    auto uuid = Displays::uuid(display);
    const auto mode = Displays::currentMode(display);
    const auto bounds = Displays::bounds(display);
    if (!uuid || !mode || !bounds || !(bounds->width > 0) || !(bounds->height > 0)) return std::nullopt;
    if (Displays::mirrorsDisplay(display) != 0) return std::nullopt;
    return CapCutPreDisplayBinding{display, std::move(*uuid), mode->modeID, *bounds, 0};
}

}  // namespace vantoro
