#include "native/SpacesRuntime/journal/LocalRecoveryHistoricalReadback.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/storage/JournalRequirements.h"

namespace vantoro::LocalRecoveryChildProof {
Snapshot historicalReadback(const Snapshot& before, const RawSpaceObservation& observation) {
    requireProof(observation.twoCompletePasses);
    const Membership observed = observation.validated();
    requireProof(before.spaces.size() == observation.spaces.size());
    std::set<uint64_t> ids;
    for (const auto& space : before.spaces) {
        requireProof(ids.insert(space.id).second);
        requireProof(std::find(observation.spaces.begin(), observation.spaces.end(), space) != observation.spaces.end());
    }
    requireProof(before.membership.size() <= 512);
    std::set<uint32_t> numbers;
    Membership readback;
    for (const auto& [window, spaces] : before.membership) {
        requireProof(numbers.insert(window.id).second);
        const auto found = observed.find(window);
        requireProof(found != observed.end());
        readback[window] = found->second;
    }
    return Snapshot{before.spaces, std::move(readback)};
}

}  // namespace vantoro::LocalRecoveryChildProof
