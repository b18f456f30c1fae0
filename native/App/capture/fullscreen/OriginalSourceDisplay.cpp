#include "native/App/capture/fullscreen/OriginalSourceDisplay.h"

#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "platform/mac/DisplayServices.h"

namespace vantoro {

namespace Displays = platform::DisplayServices;

OriginalSourceDisplay OriginalSourceDisplay::read(uint32_t display) {
    const auto before = Displays::bounds(display);
    const auto mode = Displays::currentMode(display);
    const auto after = Displays::bounds(display);
    if (!mode || !before || !after || *before != *after) {
        throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    }
    return {display, mode->modeID, *before};
}

bool OriginalSourceDisplay::matchesLive() const {
    if (display == 0) return false;
    const auto mode = Displays::currentMode(display);
    const auto live = Displays::bounds(display);
    return mode && mode->modeID == modeID && live && *live == bounds;
}

}  // namespace vantoro
