#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "native/SpacesRuntime/ledger/NativeOwnedDisplayBinding.h"

namespace vantoro {

class NativeSpacesSession;
class VTDesktopAdapter;

// The owned display of one capture: the Spaces session whose record the
// start prepared before the display existed, the binding it was prepared
// with, and the surface and UUID the adaptation then observed. It lives
// from that preparation until the stop finishes or cancels the record.
struct CaptureOwnedDisplay {
    std::shared_ptr<NativeSpacesSession> session;
    std::optional<NativeOwnedDisplayBinding> binding;
    uint32_t surface = 0;
    std::optional<std::string> surfaceUUID;

    // Records `adapter`'s virtual display in the session once it is proven
    // to be the owned display of the binding; nothing without a binding.
    // Throws NativeFullscreenSourceFailure::changed for any other display,
    // and what the session's record throws.
    void record(const VTDesktopAdapter& adapter);
};

}  // namespace vantoro
