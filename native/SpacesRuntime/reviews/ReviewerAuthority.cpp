#include "native/SpacesRuntime/reviews/ReviewerAuthority.h"

#include <unistd.h>

#include "native/bridge/VTNativeSpaceBridge.h"

namespace vantoro::ReviewerAuthority {

std::optional<LocalSpaceAuthority> ofProcess(int32_t pid) {
    const uint64_t epoch = VTNativeSpaceBridge::processEpoch(pid);
    if (epoch == 0) return std::nullopt;
    return LocalSpaceAuthority{epoch, 0};
}

std::optional<LocalSpaceAuthority> ofThisProcessIfKnown() { return ofProcess(static_cast<int32_t>(::getpid())); }

}  // namespace vantoro::ReviewerAuthority
