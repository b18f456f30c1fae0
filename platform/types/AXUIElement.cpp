#include "platform/types/AXUIElement.h"

namespace vantoro::platform {

AXUIElement AXUIElement::application(int32_t pid) { return AXUIElement(std::make_shared<Object>(Object{pid, 0, 0, 0, {}, 0})); }

AXUIElement AXUIElement::window(int32_t pid, uint64_t birth, uint32_t window) {
    return AXUIElement(std::make_shared<Object>(Object{pid, birth, window, 0, {}, 0}));
}

AXUIElement AXUIElement::node(int32_t pid, uint64_t birth, std::string node, uint64_t instance) {
    return AXUIElement(std::make_shared<Object>(Object{pid, birth, 0, 0, std::move(node), instance}));
}

AXUIElement AXUIElement::systemWide() { return application(0); }

bool AXUIElement::operator==(const AXUIElement& other) const {
    return pid() == other.pid() && processBirth() == other.processBirth() && windowNumber() == other.windowNumber() &&
           node() == other.node() && instance() == other.instance();
}

}  // namespace vantoro::platform
