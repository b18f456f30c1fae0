#pragma once

#include <vector>

#include "platform/mac/Screen.h"

namespace vantoro::platform {

namespace Screens {

// "screens": one screen per display that shows its own picture (a mirror
// shows another's), the main screen first. The menu bar takes the top of
// every screen and the Dock the bottom of the main screen, as far as the
// simulated Mac's screen insets say. A "fail" rule (or a machine that cannot
// be read) gives no screens; a "return" rule answers an array of
// {"deviceDescription", "frame", "visibleFrame"} and optionally
// "maximumFramesPerSecond" (60 when absent, as every simulated screen shows).
std::vector<Screen> screens();

}  // namespace Screens
}  // namespace vantoro::platform
