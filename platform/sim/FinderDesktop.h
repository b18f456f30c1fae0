#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/sim/SimState.h"

namespace vantoro::sim {

// The Finder draws the desktop (its icons) as one more element of its window
// list: a scroll area without a window number of its own, whose parent is the
// Finder's application element. A Finder window that covers the whole main
// display hides it, and the Finder then leaves it out of "AXWindows".
namespace FinderDesktop {

inline constexpr const char* kBundleIdentifier = "com.apple.finder";
// The node name the desktop element is handed out under.
inline constexpr const char* kNode = "finder.desktop";

struct Answer {
    int32_t status = 0;
    nlohmann::json value;
};

bool isFinder(const RunningApp& app);
// Whether `node` of `app` is the desktop element.
bool isDesktop(const RunningApp& app, const std::string& node);
// Whether the Finder `finder` lists its desktop: no window of it on screen
// covers the main display.
bool listed(const SimState& state, const RunningApp& finder);
// The desktop element's attributes: "AXRole" "AXScrollArea", "AXDescription"
// "desktop", "AXSubrole" without a value (AXError::noValue); nothing for
// "AXParent", which the face answers with the application element, and
// attributeUnsupported for any other.
std::optional<Answer> attribute(const std::string& attribute);

}  // namespace FinderDesktop
}  // namespace vantoro::sim
