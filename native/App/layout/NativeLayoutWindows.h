#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native/App/layout/LayoutWindow.h"
#include "platform/types/AXUIElement.h"
#include "platform/types/Rect.h"

namespace vantoro {

// What the window layout asks the system about the windows of a display,
// through the window list and accessibility. Every query fails soft: no
// trust, an unreadable list or an app that does not answer within the
// messaging time-out gives an empty answer, never an error. Keeps no state;
// any thread may call it.
namespace NativeLayoutWindows {

// How long a layout message may wait for another app.
inline constexpr double kMessagingTimeout = 0.15;
// At most this many windows are arranged on one display.
inline constexpr size_t kMaxWindows = 24;

// The arrangeable windows of `display` in window-list order (front to back),
// at most kMaxWindows: normal-layer windows of other processes, larger than
// 160 by 120 points, touching the display, whose accessibility element is a
// standard window (or one in full screen), not minimized, and movable and
// resizable (or in full screen). Empty without accessibility trust.
std::vector<LayoutWindow> visible(uint32_t display);
// The ids of the same window-list rows, without accessibility matching, trust
// or limit: a superset of the ids of visible() at the same moment.
std::set<std::string> identifiers(uint32_t display);
// The focused standard window of the frontmost other app when it touches the
// display; nothing otherwise.
std::optional<std::string> focusedIdentifier(uint32_t display);
// The display's bounds without the menu bar and the Dock.
platform::Rect visibleBounds(uint32_t display);

// "AXPosition" and "AXSize" of a window element; nothing when either fails.
std::optional<platform::Rect> frame(const platform::AXUIElement& element);
// Writes the size, the position, then the size again (an app may refuse a
// size that does not fit where the window still is); errors are ignored.
void set(const platform::AXUIElement& element, const platform::Rect& frame);
// The frame with the status of the failing read (illegal argument for a value
// of the wrong kind), 0 on success.
LayoutWindow::DiagnosticRead diagnosticFrame(const platform::AXUIElement& element);

}  // namespace NativeLayoutWindows
}  // namespace vantoro
