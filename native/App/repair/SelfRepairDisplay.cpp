// The display part of the launch-time repair.

#include <algorithm>

#include "native/App/repair/SelfRepair.h"
#include "platform/mac/DisplayConfiguration.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro::SelfRepair {
namespace {

std::vector<uint32_t> onlineDisplays() {
    const auto counted = platform::DisplayServices::onlineDisplayList(0);
    if (counted.error != platform::DisplayError::success || counted.count == 0) return {};
    const auto listed = platform::DisplayServices::onlineDisplayList(counted.count);
    if (listed.error != platform::DisplayError::success) return {};
    return listed.ids;
}

// The recorded UUID's display when it is online, else the recorded id's; 0 for neither.
uint32_t chosenDisplay(const OriginalDisplay& recorded) {
    const auto online = onlineDisplays();
    if (recorded.physicalUUID) {
        for (const uint32_t display : online) {
            if (platform::DisplayServices::uuid(display) == recorded.physicalUUID) return display;
        }
    }
    return std::find(online.begin(), online.end(), recorded.physical) != online.end() ? recorded.physical : 0;
}

bool sameSize(const platform::DisplayMode& mode, const OriginalDisplay& recorded) {
    return mode.pointWidth == recorded.width && mode.pointHeight == recorded.height && mode.pixelWidth == recorded.pixelWidth &&
           mode.pixelHeight == recorded.pixelHeight;
}

}  // namespace

bool restoreDisplay(const OriginalDisplay& recorded) {
    const uint32_t display = chosenDisplay(recorded);
    if (display == 0) return false;
    const auto current = platform::DisplayServices::currentMode(display);
    const bool mirrors = platform::DisplayServices::mirrorsDisplay(display) != 0;
    if (current && !mirrors && sameSize(*current, recorded)) return true;
    const auto modes = platform::DisplayServices::allModes(display, true);
    const auto mode = std::find_if(modes.begin(), modes.end(), [&](const auto& mode) { return sameSize(mode, recorded); });
    if (mode == modes.end()) return false;
    platform::DisplayConfiguration configuration;
    if (configuration.begin() != platform::DisplayError::success) return false;
    // A step that was refused would leave the completion applying only part of the change.
    const bool configured = (!mirrors || configuration.configureMirror(display, 0) == platform::DisplayError::success) &&
                            configuration.configureMode(display, *mode) == platform::DisplayError::success;
    if (!configured || configuration.complete(platform::DisplayConfigureOption::permanently) != platform::DisplayError::success) {
        configuration.cancel();
        return false;
    }
    return true;
}

}  // namespace vantoro::SelfRepair
