#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/Snapshot.h"
#include "native/SpacesRuntime/StableWindowTagEvidence.h"
#include "native/SpacesRuntime/StickyHostQualification.h"

namespace vantoro {

// Evidence, taken before a create, of which windows the new desktop may
// legitimately show (the windows shown on all Spaces).
struct ProspectiveCreateEvidence {
    int64_t version = 1;
    Snapshot before;
    std::set<Window> controlled;
    StickyHostQualification qualification;
    std::vector<StableWindowTagEvidence> tags;

    // Checks the qualification against the host (a mismatch is
    // JournalError::unqualified) and the tag records against `before`, and
    // returns the windows shown on all Spaces; JournalError::invalidProof otherwise.
    std::set<Window> validate(const std::string& osBuild, const std::string& nativeSourceSHA256) const;

    bool operator==(const ProspectiveCreateEvidence&) const = default;

    JsonFields::OrderedJson toJson() const;
    static ProspectiveCreateEvidence fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
