#include "native/SpacesRuntime/adapter/DesktopOverviewIdentity.h"

#include <algorithm>

namespace vantoro::DesktopOverviewIdentity {
namespace {

// The Space `id` of `display` in `spaces` with that ordinary flag.
bool listed(const std::vector<Space>& spaces, uint64_t id, uint32_t display, bool ordinary) {
    return std::any_of(spaces.begin(), spaces.end(), [&](const Space& space) {
        return space.id == id && space.display == display && space.ordinary == ordinary;
    });
}

}  // namespace

bool admits(const DesktopSelectionState& origin, const DesktopSelectionState& overview, uint32_t display, bool ownedVisible,
            const Membership& originalMembership, const Membership& observedMembership) {
    if (!ownedVisible || origin.spaces != overview.spaces || origin.compatibility != overview.compatibility ||
        originalMembership != observedMembership) {
        return false;
    }
    if (origin.current == overview.current) return true;
    return listed(origin.spaces, origin.current, display, false) && listed(overview.spaces, overview.current, display, true);
}

}  // namespace vantoro::DesktopOverviewIdentity
