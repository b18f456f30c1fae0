#pragma once

#include <vector>

#include "native/SpacesRuntime/ledger/FreshLocalRestoreMove.h"
#include "native/SpacesRuntime/model/Space.h"

namespace vantoro {

// The reviewed Spaces of a reverse move.
struct LocalRecoverySpaceBinding {
    Space from;
    Space to;

    // The move goes between exactly these two Spaces, and `spaces` lists each
    // once, on the same display and with the same ordinary flag.
    bool matches(const FreshLocalRestoreMove& move, const std::vector<Space>& spaces) const;

    bool operator==(const LocalRecoverySpaceBinding&) const = default;
};

}  // namespace vantoro
