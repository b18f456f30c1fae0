#pragma once

#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// One earlier child run of a fresh move that was retired rather than
// replayed, with the three pins that let the retirement be proved again. A
// child whose journal recorded nothing has no intent: the nil id stands in
// for it, and its unknown and retired pins are both its untouched journal.
struct LocalRecoveryRetiredChild {
    platform::Uuid childRun;
    platform::Uuid childIntent;
    std::string pendingSourceSHA256;  // the entry's pending pin when it was retired
    std::string unknownSourceSHA256;  // the child's journal as reviewed while its move was unknown
    std::string retiredSHA256;        // the child's journal once the retirement was written into it

    bool operator==(const LocalRecoveryRetiredChild&) const = default;

    bool withoutIntent() const { return childIntent.isNil(); }

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("childRun", self.childRun);
        visit("childIntent", self.childIntent);
        visit("pendingSourceSHA256", self.pendingSourceSHA256);
        visit("unknownSourceSHA256", self.unknownSourceSHA256);
        visit("retiredSHA256", self.retiredSHA256);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static LocalRecoveryRetiredChild fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
