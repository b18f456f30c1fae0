#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// Which windows a create controls and which are shown on all Spaces, for the
// host-qualified proof of a create.
struct ProspectiveStickyClassification {
    std::set<Window> controlled;
    std::set<Window> sticky;
    bool hostQualified = false;
    std::string qualificationDigest;

    // Proves that `after` is `before` plus exactly one new ordinary desktop on
    // `display`, with every window on exactly its Spaces (a sticky window off
    // special Spaces may also show on the new one). Returns the new Space's id;
    // throws JournalError::invalidProof otherwise.
    uint64_t prove(uint32_t display, const Snapshot& before, const Snapshot& after) const;
};

}  // namespace vantoro
