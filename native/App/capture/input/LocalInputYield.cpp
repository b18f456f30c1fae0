#include "native/App/capture/input/LocalInputYield.h"

#include <algorithm>

namespace vantoro {

bool LocalInputYield::isInteraction(const platform::InputEvent& event) {
    if (event.type == scrollWheel) return false;
    if (event.type == keyDown && (event.modifierFlags & modifierMask) == 0) {
        return std::find(navigationKeys.begin(), navigationKeys.end(), event.keyCode) != navigationKeys.end();
    }
    return true;
}

}  // namespace vantoro
