#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// The numeric identity of a retained fullscreen source: the same window of
// the same process, alone on the same fullscreen Space, proven from the
// window server's numbers without asking the app anything.
class RetainedNavigationIdentity final {
public:
    RetainedNavigationIdentity() = delete;

    // One window-list row of the source's window number.
    struct CGRow {
        uint32_t id = 0;
        int32_t pid = 0;
        int64_t layer = 0;
        FrameBox frame;

        bool operator==(const CGRow&) const = default;
    };

    // The window server's type of a fullscreen Space.
    static constexpr int64_t kFullscreenSpaceType = 4;

    // The window's frame, or `changed` when any rule does not hold.
    static FrameBox validate(const NativeFullscreenSource& source, const Snapshot& snapshot, int64_t spaceType,
                             uint64_t kernelBirth, const std::set<uint64_t>& rawMembership, const std::vector<CGRow>& rows);

    // The rules both identities share: the live process is the recorded one
    // and the Space is a fullscreen Space; the snapshot lists the source's
    // Space once, as not ordinary; the live and snapshot memberships are the
    // source Space alone; exactly one row, the source's, at layer 0, with a
    // frame a journal may store.
    static bool processAndSpaceMatch(const NativeFullscreenSource& source, int64_t spaceType, uint64_t kernelBirth);
    static bool spaceListed(const NativeFullscreenSource& source, const Snapshot& snapshot);
    static bool membershipsAlone(const NativeFullscreenSource& source, const Snapshot& snapshot,
                                 const std::set<uint64_t>& rawMembership);
    static const CGRow* onlyRow(const NativeFullscreenSource& source, const std::vector<CGRow>& rows);
};

}  // namespace vantoro
