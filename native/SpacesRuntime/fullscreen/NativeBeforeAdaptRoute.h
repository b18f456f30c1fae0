#pragma once

#include <cstdint>
#include <functional>

#include "native/SpacesRuntime/display/NativeMirrorRouteReadback.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"

namespace vantoro {

// The display route just before adaptation: the captured display alone
// online, mirroring nothing, showing the source's fullscreen Space, read
// twice alike.
class NativeBeforeAdaptRoute final {
public:
    NativeBeforeAdaptRoute() = delete;

    // `changed` unless the readback `read` gives admits the route.
    static void admit(const NativeFullscreenSource& source, uint32_t display,
                      const std::function<NativeMirrorRouteReadback()>& read);
};

}  // namespace vantoro
