#include "native/SpacesRuntime/fullscreen/RetainedNavigationIdentity.h"

#include <algorithm>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

namespace vantoro {

bool RetainedNavigationIdentity::processAndSpaceMatch(const NativeFullscreenSource& source, int64_t spaceType,
                                                      uint64_t kernelBirth) {
    return source.window.id != 0 && source.window.pid > 0 && source.window.processEpoch != 0 &&
           source.window.processEpoch == kernelBirth && spaceType == kFullscreenSpaceType;
}

bool RetainedNavigationIdentity::spaceListed(const NativeFullscreenSource& source, const Snapshot& snapshot) {
    return std::count_if(snapshot.spaces.begin(), snapshot.spaces.end(),
                         [&](const Space& space) { return space.id == source.space && !space.ordinary; }) == 1;
}

bool RetainedNavigationIdentity::membershipsAlone(const NativeFullscreenSource& source, const Snapshot& snapshot,
                                                  const std::set<uint64_t>& rawMembership) {
    const std::set<uint64_t> alone{source.space};
    const auto recorded = snapshot.membership.find(source.window);
    return rawMembership == alone && recorded != snapshot.membership.end() && recorded->second == alone;
}

const RetainedNavigationIdentity::CGRow* RetainedNavigationIdentity::onlyRow(const NativeFullscreenSource& source,
                                                                             const std::vector<CGRow>& rows) {
    if (rows.size() != 1) return nullptr;
    const CGRow& row = rows.front();
    if (row.id != source.window.id || row.pid != source.window.pid || row.layer != 0 || !row.frame.finite()) return nullptr;
    return &row;
}

FrameBox RetainedNavigationIdentity::validate(const NativeFullscreenSource& source, const Snapshot& snapshot, int64_t spaceType,
                                              uint64_t kernelBirth, const std::set<uint64_t>& rawMembership,
                                              const std::vector<CGRow>& rows) {
    const bool aloneOnSpace = std::all_of(snapshot.membership.begin(), snapshot.membership.end(), [&](const auto& entry) {
        return entry.first == source.window || entry.second.count(source.space) == 0;
    });
    const CGRow* row = nullptr;
    const bool holds = processAndSpaceMatch(source, spaceType, kernelBirth) && spaceListed(source, snapshot) &&
                       membershipsAlone(source, snapshot, rawMembership) && aloneOnSpace && (row = onlyRow(source, rows));
    if (!holds) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    return row->frame;
}

}  // namespace vantoro
