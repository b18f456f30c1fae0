#include "native/SpacesRuntime/journal/LocalRecoveryHistoricalReadback.h"

#include <algorithm>
#include <set>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::LocalRecoveryChildProof {
namespace {

void require(bool condition) {
    if (!condition) throw JournalError(JournalError::Case::invalidProof);
}

}  // namespace

Snapshot historicalReadback(const Snapshot& before, const RawSpaceObservation& observation) {
    require(observation.twoCompletePasses);
    const Membership observed = observation.validated();
    require(before.spaces.size() == observation.spaces.size());
    std::set<uint64_t> ids;
    for (const auto& space : before.spaces) {
        require(ids.insert(space.id).second);
        require(std::find(observation.spaces.begin(), observation.spaces.end(), space) != observation.spaces.end());
    }
    require(before.membership.size() <= 512);
    std::set<uint32_t> numbers;
    Membership readback;
    for (const auto& [window, spaces] : before.membership) {
        require(numbers.insert(window.id).second);
        const auto found = observed.find(window);
        require(found != observed.end());
        readback[window] = found->second;
    }
    return Snapshot{before.spaces, std::move(readback)};
}

}  // namespace vantoro::LocalRecoveryChildProof
