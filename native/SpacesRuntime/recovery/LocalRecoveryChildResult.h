#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What reconciling a recovery child reports to the operator: one JSON line,
// never stored or read back by the program.
struct LocalRecoveryChildResult {
    platform::Uuid reviewedRun;
    platform::Uuid selected;
    platform::Uuid childRun;
    platform::Uuid childIntent;
    uint32_t window = 0;
    std::string sourceBeforeSHA256;
    std::string completedSHA256;
    bool readOnlyOS = true;
    int64_t unownedAdditionalWindows = 0;              // the count of the list below
    std::vector<uint32_t> unownedAdditionalWindowIDs;  // ascending
    bool historicalSpaceOrderChanged = false;
    std::vector<uint64_t> currentSpaceIDs;  // in observed order

    bool operator==(const LocalRecoveryChildResult&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("reviewedRun", self.reviewedRun);
        visit("selected", self.selected);
        visit("childRun", self.childRun);
        visit("childIntent", self.childIntent);
        visit("window", self.window);
        visit("sourceBeforeSHA256", self.sourceBeforeSHA256);
        visit("completedSHA256", self.completedSHA256);
        visit("readOnlyOS", self.readOnlyOS);
        visit("unownedAdditionalWindows", self.unownedAdditionalWindows);
        visit("unownedAdditionalWindowIDs", self.unownedAdditionalWindowIDs);
        visit("historicalSpaceOrderChanged", self.historicalSpaceOrderChanged);
        visit("currentSpaceIDs", self.currentSpaceIDs);
    }

    // The printed line: compact, keys in field order.
    std::string line() const;
    platform::JsonFields::OrderedJson toJson() const;
    static LocalRecoveryChildResult fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
