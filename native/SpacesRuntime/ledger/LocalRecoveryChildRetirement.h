#pragma once

#include <cstdint>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/model/RawSpaceObservation.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The retirement of a local recovery child run whose one move was armed but
// never returned: the child's journal as it was while unknown, a fresh
// observation proving nothing else moved, and the parent it belongs to.
struct LocalRecoveryChildRetirement {
    int64_t version = 1;
    platform::Uuid selected;
    platform::Uuid parentRun;
    platform::Uuid parentSelected;
    std::string parentSourceSHA256;
    std::string sourceJournal;  // base64 in JSON
    std::string sourceSHA256;
    RawSpaceObservation observation;
    LocalSpaceAuthority local;
    std::string historicalOutcome = "unknown";

    bool operator==(const LocalRecoveryChildRetirement&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("version", self.version);
        visit("selected", self.selected);
        visit("parentRun", self.parentRun);
        visit("parentSelected", self.parentSelected);
        visit("parentSourceSHA256", self.parentSourceSHA256);
        visit("sourceJournal", self.sourceJournal, platform::JsonRecord::Bytes{});
        visit("sourceSHA256", self.sourceSHA256);
        visit("observation", self.observation);
        visit("local", self.local);
        visit("historicalOutcome", self.historicalOutcome);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static LocalRecoveryChildRetirement fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
