#include "native/SpacesRuntime/adapter/SpaceCompatibility.h"

#include "native/bridge/VTNativeSpaceBridge.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"

namespace vantoro {

int32_t requireSpaceCompatibility(uint64_t space) {
    const auto tag = VTNativeSpaceBridge::compatibility(space);
    NativeSpaceFailure::require(tag.has_value(), NativeSpaceFailure::Case::unsupported);
    return *tag;
}

}  // namespace vantoro
