#include "native/bridge/VTLegacyWindowServer.h"

#include "platform/mac/WindowServer.h"

namespace vantoro::VTLegacyWindowServer {
namespace {

using platform::WindowServer::resolves;

// Every Space kind a window may be on.
constexpr int32_t kAllSpacesMask = 7;

}  // namespace

bool available() { return resolves("CGSMainConnectionID") && resolves("CGSCopySpacesForWindows"); }

bool orderedOut(uint32_t window) {
    if (!resolves("CGSMainConnectionID") || !resolves("SLSWindowIsOrderedIn")) return false;
    const auto orderedIn = platform::WindowServer::windowIsOrderedIn(platform::WindowServer::mainConnectionID(), window);
    return orderedIn && !*orderedIn;
}

std::optional<bool> onSomeSpace(uint32_t window) {
    if (!available()) return std::nullopt;
    const auto spaces =
        platform::WindowServer::copySpacesForWindows(platform::WindowServer::mainConnectionID(), kAllSpacesMask, {window});
    return spaces && spaces->is_array() && !spaces->empty();
}

}  // namespace vantoro::VTLegacyWindowServer
