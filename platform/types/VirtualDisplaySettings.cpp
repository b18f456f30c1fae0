#include "platform/types/VirtualDisplaySettings.h"

#include <vector>

namespace vantoro::platform {

VirtualDisplaySettings::VirtualDisplaySettings()
    : PrivateObject("CGVirtualDisplaySettings",
                    {{"hiDPI", privateKind<uint64_t>()}, {"modes", privateKind<std::vector<VirtualDisplayMode>>()}}) {}

}  // namespace vantoro::platform
