#include "platform/sim/FinderDesktop.h"

#include <algorithm>

#include "platform/types/AXError.h"

namespace vantoro::sim::FinderDesktop {
namespace {

bool covers(const platform::Rect& frame, const platform::Rect& bounds) {
    return frame.x <= bounds.x && frame.y <= bounds.y && frame.x + frame.width >= bounds.x + bounds.width &&
           frame.y + frame.height >= bounds.y + bounds.height;
}

}  // namespace

bool isFinder(const RunningApp& app) { return app.bundleIdentifier == kBundleIdentifier; }

bool isDesktop(const RunningApp& app, const std::string& node) { return isFinder(app) && node == kNode; }

bool listed(const SimState& state, const RunningApp& finder) {
    const Display* main = state.mainDisplay();
    if (!main) return true;
    return std::none_of(state.windows.begin(), state.windows.end(), [&](const Window& window) {
        return window.ownerPid == finder.pid && window.ownerBirth == finder.birth && window.onScreen &&
               covers(window.frame, main->bounds);
    });
}

std::optional<Answer> attribute(const std::string& attribute) {
    if (attribute == "AXRole") return Answer{platform::AXError::success, "AXScrollArea"};
    if (attribute == "AXDescription") return Answer{platform::AXError::success, "desktop"};
    if (attribute == "AXSubrole") return Answer{platform::AXError::noValue, nullptr};
    if (attribute == "AXParent") return std::nullopt;
    return Answer{platform::AXError::attributeUnsupported, nullptr};
}

}  // namespace vantoro::sim::FinderDesktop
