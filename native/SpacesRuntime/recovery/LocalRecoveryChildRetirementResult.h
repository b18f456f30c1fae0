#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What retiring a recovery child reports to the operator: one JSON line,
// never stored or read back by the program.
struct LocalRecoveryChildRetirementResult {
    platform::Uuid parentRun;
    platform::Uuid parentSelected;
    platform::Uuid childRun;
    platform::Uuid childIntent;
    uint32_t window = 0;
    std::string unknownSourceSHA256;
    std::string retiredSHA256;
    std::string historicalOutcome = "unknown";
    std::vector<uint64_t> currentMembership;  // ascending
    bool readOnlyOS = true;
    bool newMoveIssued = false;

    bool operator==(const LocalRecoveryChildRetirementResult&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("parentRun", self.parentRun);
        visit("parentSelected", self.parentSelected);
        visit("childRun", self.childRun);
        visit("childIntent", self.childIntent);
        visit("window", self.window);
        visit("unknownSourceSHA256", self.unknownSourceSHA256);
        visit("retiredSHA256", self.retiredSHA256);
        visit("historicalOutcome", self.historicalOutcome);
        visit("currentMembership", self.currentMembership);
        visit("readOnlyOS", self.readOnlyOS);
        visit("newMoveIssued", self.newMoveIssued);
    }

    // The printed line: compact, keys in field order.
    std::string line() const;
    platform::JsonFields::OrderedJson toJson() const;
    static LocalRecoveryChildRetirementResult fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
