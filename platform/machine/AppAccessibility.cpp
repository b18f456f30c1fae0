#include "platform/machine/AppAccessibility.h"

#include <algorithm>

namespace vantoro::sim {

const AXAttributeAnswer* AppAccessibility::answer(uint32_t window, const std::string& node, const std::string& attribute) const {
    const auto found = std::find_if(answers.begin(), answers.end(), [&](const AXAttributeAnswer& answer) {
        return answer.window == window && answer.node == node && answer.attribute == attribute;
    });
    return found == answers.end() ? nullptr : &*found;
}

const InterfaceElement* AppAccessibility::element(const std::string& node) const {
    const auto found =
        std::find_if(elements.begin(), elements.end(), [&](const InterfaceElement& element) { return element.node == node; });
    return found == elements.end() ? nullptr : &*found;
}

}  // namespace vantoro::sim
