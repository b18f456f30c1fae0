#include "native/SpacesRuntime/allocation/NativeSpaceAllocationPreflight.h"

#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::NativeSpaceAllocationPreflight {

std::map<uint64_t, std::vector<Window>> windows(const Snapshot& snapshot, const std::set<Window>& actionable, uint32_t display) {
    std::set<uint64_t> desktops;
    for (const Space& space : snapshot.spaces) {
        if (space.display == display && space.ordinary) desktops.insert(space.id);
    }
    std::map<uint64_t, std::vector<Window>> groups;
    size_t count = 0;
    for (const Window& window : actionable) {
        const auto found = snapshot.membership.find(window);
        if (found == snapshot.membership.end() || found->second.size() != 1) continue;
        const uint64_t space = *found->second.begin();
        if (!desktops.contains(space)) continue;
        groups[space].push_back(window);
        ++count;
    }
    NativeSpaceFailure::require(count <= kMaxWindows, NativeSpaceFailure::Case::capacity);
    return groups;
}

void requireCreateCapability(const Planner& planner, const Snapshot& before, const std::set<Window>& controlled,
                             const ProspectiveCreateProvider& provider) {
    if (!planner.requiresCreateAtAdmission()) return;
    JournalError::require(static_cast<bool>(provider), JournalError::Case::unqualified);
    const ProspectiveCreateEvidence evidence = provider(before, controlled);
    JournalError::require(evidence.before.spaces == before.spaces && evidence.before.membership == before.membership &&
                              evidence.controlled == controlled,
                          JournalError::Case::invalidProof);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    evidence.validate(host.osBuild, host.nativeSourceSHA256);
}

}  // namespace vantoro::NativeSpaceAllocationPreflight
