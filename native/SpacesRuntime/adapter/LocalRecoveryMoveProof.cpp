#include "native/SpacesRuntime/adapter/LocalRecoveryMoveProof.h"

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::LocalRecoveryMoveProof {

Snapshot admit(const FreshLocalRestoreMove& move, const RawSpaceObservation& observation,
               const LocalRecoverySpaceBinding& reviewedSpaces) {
    using Case = JournalError::Case;
    JournalError::require(observation.twoCompletePasses && move.from != move.to, Case::invalidProof);
    Membership membership = observation.validated();
    const auto found = membership.find(move.window);
    JournalError::require(found != membership.end() && found->second == std::set<uint64_t>{move.from}, Case::invalidProof);
    JournalError::require(reviewedSpaces.matches(move, observation.spaces), Case::invalidProof);
    return Snapshot{observation.spaces, std::move(membership)};
}

}  // namespace vantoro::LocalRecoveryMoveProof
