#include "native/SpacesRuntime/ledger/LocalRecoverySpaceBinding.h"

#include <algorithm>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro {
namespace {

bool listedOnce(const std::vector<Space>& spaces, const Space& expected) {
    const auto count = std::count_if(spaces.begin(), spaces.end(), [&](const Space& s) { return s.id == expected.id; });
    return count == 1 && std::find(spaces.begin(), spaces.end(), expected) != spaces.end();
}

// The first ordinary Space with `id`, which must exist.
Space firstOrdinary(const std::vector<Space>& spaces, uint64_t id) {
    const auto found = std::find_if(spaces.begin(), spaces.end(), [&](const Space& s) { return s.id == id && s.ordinary; });
    JournalError::require(found != spaces.end(), JournalError::Case::invalidProof);
    return *found;
}

}  // namespace

LocalRecoverySpaceBinding::LocalRecoverySpaceBinding(const FreshLocalRestoreMove& move, const RawSpaceObservation& reviewed)
    : from(firstOrdinary(reviewed.spaces, move.from)), to(firstOrdinary(reviewed.spaces, move.to)) {
    JournalError::require(reviewed.twoCompletePasses && move.from != move.to, JournalError::Case::invalidProof);
    reviewed.validated();
    JournalError::require(from.display == to.display, JournalError::Case::invalidProof);
}

bool LocalRecoverySpaceBinding::matches(const FreshLocalRestoreMove& move, const std::vector<Space>& spaces) const {
    return move.from == from.id && move.to == to.id && listedOnce(spaces, from) && listedOnce(spaces, to);
}

}  // namespace vantoro
