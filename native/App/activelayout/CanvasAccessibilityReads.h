#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types/AXUIElement.h"
#include "platform/types/Rect.h"

namespace vantoro {

// The layout probe's Accessibility reads: each sets the element's messaging
// time-out before every attribute it reads and answers nothing for a read
// error, a missing value or a value of another kind.
namespace CanvasAccessibilityReads {

// Each attribute read may wait this long.
inline constexpr double kMessagingTimeoutSeconds = 0.1;

// "AXWindows" of the app's element; nothing beyond `limit` elements.
std::optional<std::vector<platform::AXUIElement>> windows(int32_t pid, size_t limit);
std::optional<std::string> text(const platform::AXUIElement& element, const std::string& attribute);
std::optional<bool> boolean(const platform::AXUIElement& element, const std::string& attribute);
// "AXPosition" and "AXSize" as one frame with acceptable coordinates and a
// positive size.
std::optional<platform::Rect> frame(const platform::AXUIElement& element);

}  // namespace CanvasAccessibilityReads
}  // namespace vantoro
