#include "native/bridge/VTCurrentSpace.h"

#include "platform/mac/DisplayServices.h"
#include "platform/mac/WindowServer.h"

namespace vantoro {

uint64_t VTCurrentSpace(uint32_t display) {
    namespace WindowServer = platform::WindowServer;
    if (!WindowServer::resolves("SLSMainConnectionID") || !WindowServer::resolves("SLSManagedDisplayGetCurrentSpace")) {
        return 0;
    }
    const auto uuid = platform::DisplayServices::uuid(display);
    if (!uuid) return 0;
    return WindowServer::managedDisplayGetCurrentSpace(WindowServer::mainConnectionID(), *uuid);
}

}  // namespace vantoro
