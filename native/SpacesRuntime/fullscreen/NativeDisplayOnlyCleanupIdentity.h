#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "native/SpacesRuntime/fullscreen/RetainedNavigationIdentity.h"

namespace vantoro {

// The identity rules of a display-only cleanup: the source's Space may also
// hold other windows of the source's own process, never another process's.
class NativeDisplayOnlyCleanupIdentity final {
public:
    NativeDisplayOnlyCleanupIdentity() = delete;

    static bool membersMatch(const NativeFullscreenSource& source, const Snapshot& snapshot);
    // The display-only counterpart of RetainedNavigationIdentity::validate.
    static FrameBox numericFrame(const NativeFullscreenSource& source, const Snapshot& snapshot, int64_t spaceType,
                                 uint64_t kernelBirth, const std::set<uint64_t>& rawMembership,
                                 const std::vector<RetainedNavigationIdentity::CGRow>& rows);
};

}  // namespace vantoro
