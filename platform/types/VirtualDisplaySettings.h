#pragma once

#include "platform/types/PrivateObject.h"

namespace vantoro::platform {

// Settings applied to a private virtual display. Keys: "hiDPI" (a number, 1
// for modes at scale 2) and "modes" (the list of modes it offers).
class VirtualDisplaySettings final : public PrivateObject {
public:
    VirtualDisplaySettings();
};

}  // namespace vantoro::platform
