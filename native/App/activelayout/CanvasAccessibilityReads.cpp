#include "native/App/activelayout/CanvasAccessibilityReads.h"

#include "native/App/activelayout/CanvasCoordinates.h"
#include "platform/mac/Accessibility.h"

namespace vantoro::CanvasAccessibilityReads {

namespace {

template <typename Value>
std::optional<Value> read(const platform::AXUIElement& element, const std::string& attribute) {
    platform::Accessibility::setMessagingTimeout(element, kMessagingTimeoutSeconds);
    const auto answer = platform::Accessibility::copyAttributeValue(element, attribute);
    if (answer.status != platform::AXError::success) return std::nullopt;
    const auto* value = std::get_if<Value>(&answer.value);
    return value ? std::optional<Value>(*value) : std::nullopt;
}

}  // namespace

std::optional<std::vector<platform::AXUIElement>> windows(int32_t pid, size_t limit) {
    auto listed = read<std::vector<platform::AXUIElement>>(platform::Accessibility::createApplication(pid), "AXWindows");
    if (!listed || listed->size() > limit) return std::nullopt;
    return listed;
}

std::optional<std::string> text(const platform::AXUIElement& element, const std::string& attribute) {
    return read<std::string>(element, attribute);
}

std::optional<bool> boolean(const platform::AXUIElement& element, const std::string& attribute) {
    return read<bool>(element, attribute);
}

std::optional<platform::Rect> frame(const platform::AXUIElement& element) {
    const auto position = read<platform::Point>(element, "AXPosition");
    if (!position) return std::nullopt;
    const auto size = read<platform::Size>(element, "AXSize");
    if (!size) return std::nullopt;
    using CanvasCoordinates::acceptable;
    if (!acceptable(position->x) || !acceptable(position->y) || !acceptable(size->width) || !acceptable(size->height) ||
        !(size->width > 0) || !(size->height > 0)) {
        return std::nullopt;
    }
    return platform::Rect{position->x, position->y, size->width, size->height};
}

}  // namespace vantoro::CanvasAccessibilityReads
