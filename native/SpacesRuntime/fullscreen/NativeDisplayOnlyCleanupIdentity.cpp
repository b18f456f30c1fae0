#include "native/SpacesRuntime/fullscreen/NativeDisplayOnlyCleanupIdentity.h"

#include <algorithm>

#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/model/DesktopSelectionIdentity.h"

namespace vantoro {
namespace {

using FullscreenReadValues::changed;
using FullscreenReadValues::requireUnchanged;
using Navigation = NativeFullscreenCleanupNavigation;

std::vector<const Space*> spacesWithID(const Snapshot& snapshot, uint64_t id) {
    std::vector<const Space*> found;
    for (const auto& space : snapshot.spaces) {
        if (space.id == id) found.push_back(&space);
    }
    return found;
}

// The one Space with `id`, when the snapshot lists exactly one.
const Space* onlySpace(const Snapshot& snapshot, uint64_t id) {
    const auto found = spacesWithID(snapshot, id);
    return found.size() == 1 ? found.front() : nullptr;
}

bool displayOnly(const Navigation& navigation) {
    return !navigation.returnsOriginalSource && navigation.pid >= 1 && navigation.epoch != 0;
}

bool sourceSpaceStands(const NativeFullscreenSource& source, const Snapshot& before) {
    const Space* space = onlySpace(before, source.space);
    return space && !space->ordinary;
}

std::set<uint64_t> idsOn(const RawSpaceObservation& observation, uint32_t display) {
    std::set<uint64_t> ids;
    for (const auto& space : observation.spaces) {
        if (space.display == display) ids.insert(space.id);
    }
    return ids;
}

bool usableFrame(const Rect& frame) { return FullscreenReadValues::usable(frame).has_value(); }

}  // namespace

void NativeDisplayOnlyCleanupIdentity::requireUnoccupiedSurface(const RawSpaceObservation& observation, uint32_t physical,
                                                                uint32_t surface, const Rect& bounds,
                                                                const std::vector<VisibleWindow>& visibleWindows) {
    const Membership membership = observation.validated();
    const std::set<uint64_t> surfaceSpaces = idsOn(observation, surface);
    const std::set<uint64_t> physicalSpaces = idsOn(observation, physical);
    requireUnchanged(physical != surface && physical != 0 && surface != 0 && observation.twoCompletePasses &&
                     !surfaceSpaces.empty() && !physicalSpaces.empty());
    requireUnchanged(std::all_of(observation.spaces.begin(), observation.spaces.end(),
                                 [&](const Space& space) { return space.display != surface || space.ordinary; }));
    requireUnchanged(std::none_of(membership.begin(), membership.end(), [&](const auto& entry) {
        return std::any_of(entry.second.begin(), entry.second.end(), [&](uint64_t id) { return surfaceSpaces.count(id) == 1; });
    }));
    requireUnchanged(usableFrame(bounds));
    std::set<uint32_t> numbers;
    for (const auto& visible : visibleWindows) requireUnchanged(numbers.insert(visible.window.id).second);
    for (const auto& visible : visibleWindows) {
        requireUnchanged(usableFrame(visible.frame));
        if (!FullscreenReadValues::intersects(visible.frame, bounds)) continue;
        const auto member = membership.find(visible.window);
        requireUnchanged(member != membership.end() && !member->second.empty());
        requireUnchanged(std::all_of(member->second.begin(), member->second.end(),
                                     [&](uint64_t id) { return physicalSpaces.count(id) == 1; }));
    }
}

void NativeDisplayOnlyCleanupIdentity::admit(const NativeFullscreenSource& source, const Navigation& navigation,
                                             const Snapshot& before, const Snapshot& after) {
    requireUnchanged(displayOnly(navigation) && navigation.space != source.space && before == after);
    requireUnchanged(sourceSpaceStands(source, before) && onlySpace(before, navigation.space) && membersMatch(source, before));
}

void NativeDisplayOnlyCleanupIdentity::admitSameSpaceForeground(const NativeFullscreenSource& source,
                                                                const Navigation& navigation, const Snapshot& before,
                                                                const Snapshot& after) {
    requireUnchanged(displayOnly(navigation) && navigation.space == source.space && navigation.pid != source.window.pid &&
                     before == after);
    requireUnchanged(sourceSpaceStands(source, before) && onlySpace(before, navigation.space) && membersMatch(source, before));
}

void NativeDisplayOnlyCleanupIdentity::admitVanishedSourceSpace(const NativeFullscreenSource& source,
                                                                const Navigation& navigation, const Snapshot& before,
                                                                const Snapshot& after) {
    requireUnchanged(displayOnly(navigation) && navigation.space != source.space);
    requireUnchanged(DesktopSelectionIdentity::sameDescriptors(before.spaces, after.spaces) &&
                     DesktopSelectionIdentity::noWindowMoved(before, after));
    requireUnchanged(spacesWithID(before, source.space).empty() && onlySpace(before, navigation.space));
    requireUnchanged(std::none_of(before.membership.begin(), before.membership.end(), [&](const auto& entry) {
        const Window& window = entry.first;
        const bool impostor = window.id == source.window.id && !(window == source.window);
        return entry.second.count(source.space) == 1 || impostor;
    }));
}

void NativeDisplayOnlyCleanupIdentity::admitNormalizedSourceLoss(const NativeFullscreenSource& source,
                                                                 const Navigation& navigation, const Snapshot& before,
                                                                 const Snapshot& after) {
    admitVanishedSourceSpace(source, navigation, before, after);
    requireUnchanged(before == after);
    const Space* landing = onlySpace(before, navigation.space);
    requireUnchanged(landing && landing->ordinary);
    const auto member = before.membership.find(source.window);
    requireUnchanged(member != before.membership.end() && member->second == std::set<uint64_t>{navigation.space});
}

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
    if (!holds) changed();
    return row->frame;
}

}  // namespace vantoro
