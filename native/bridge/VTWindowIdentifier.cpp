#include "native/bridge/VTWindowIdentifier.h"

#include "platform/types/AXError.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {

uint32_t VTWindowIdentifier(const platform::AXUIElement& element) {
    if (!platform::WindowServer::resolves("_AXUIElementGetWindow")) return 0;
    uint32_t window = 0;
    if (platform::WindowServer::axUIElementGetWindow(element, window) != platform::AXError::success) return 0;
    return window;
}

}  // namespace vantoro
