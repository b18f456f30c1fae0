#pragma once

#include <vector>

#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// The reviewed Spaces of a reverse move.
struct LocalRecoverySpaceBinding {
    Space from;
    Space to;

    LocalRecoverySpaceBinding(Space from, Space to) : from(from), to(to) {}
    // The move's two Spaces as the review observed them: two complete passes,
    // two different Spaces, a valid reading (its error passes through) and
    // both listed as ordinary desktops of one display (first entry of each
    // id); JournalError::invalidProof otherwise.
    LocalRecoverySpaceBinding(const FreshLocalRestoreMove& move, const RawSpaceObservation& reviewed);

    // The move goes between exactly these two Spaces, and `spaces` lists each
    // once, on the same display and with the same ordinary flag.
    bool matches(const FreshLocalRestoreMove& move, const std::vector<Space>& spaces) const;

    bool operator==(const LocalRecoverySpaceBinding&) const = default;
};

}  // namespace vantoro
