#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/StableWindowTagEvidence.h"
#include "native/SpacesRuntime/model/StickyHostQualification.h"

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

    // The controlled windows are a window list in the set's order.
    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("version", self.version);
        visit("before", self.before);
        visit("controlled", self.controlled, platform::JsonRecord::SetList<Window>{});
        visit("qualification", self.qualification);
        visit("tags", self.tags);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static ProspectiveCreateEvidence fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
