#include "native/SpacesRuntime/fullscreen/NativeDisplayOnlyCleanupIdentity.h"

#include <algorithm>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

namespace vantoro {

bool NativeDisplayOnlyCleanupIdentity::membersMatch(const NativeFullscreenSource& source, const Snapshot& snapshot) {
    const std::set<uint64_t> alone{source.space};
    const auto recorded = snapshot.membership.find(source.window);
    if (recorded == snapshot.membership.end() || recorded->second != alone) return false;
    return std::all_of(snapshot.membership.begin(), snapshot.membership.end(), [&](const auto& entry) {
        const Window& window = entry.first;
        if (entry.second.count(source.space) == 0) return true;
        return window.pid == source.window.pid && window.processEpoch == source.window.processEpoch && entry.second == alone;
    });
}

FrameBox NativeDisplayOnlyCleanupIdentity::numericFrame(const NativeFullscreenSource& source, const Snapshot& snapshot,
                                                        int64_t spaceType, uint64_t kernelBirth,
                                                        const std::set<uint64_t>& rawMembership,
                                                        const std::vector<RetainedNavigationIdentity::CGRow>& rows) {
    using Identity = RetainedNavigationIdentity;
    const Identity::CGRow* row = nullptr;
    const bool holds = membersMatch(source, snapshot) && Identity::processAndSpaceMatch(source, spaceType, kernelBirth) &&
                       Identity::spaceListed(source, snapshot) && Identity::membershipsAlone(source, snapshot, rawMembership) &&
                       (row = Identity::onlyRow(source, rows));
    if (!holds) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    return row->frame;
}

}  // namespace vantoro
