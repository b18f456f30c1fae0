#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What one local recovery run reports to the operator: one JSON line, never
// stored or read back by the program. The run appends as it goes.
struct LocalReverseRecoveryResult {
    platform::Uuid reviewedRun;
    platform::Uuid selected;
    std::vector<uint32_t> restored;  // in fresh-move order
    std::vector<uint32_t> skipped;   // the review's skips ascending, then this run's
    std::vector<platform::Uuid> newRuns;
    std::map<std::string, std::string> skipReasons;  // decimal window number to reason

    bool operator==(const LocalReverseRecoveryResult&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("reviewedRun", self.reviewedRun);
        visit("selected", self.selected);
        visit("restored", self.restored);
        visit("skipped", self.skipped);
        visit("newRuns", self.newRuns);
        visit("skipReasons", self.skipReasons);
    }

    // The printed line: compact, keys in field order.
    std::string line() const;
    platform::JsonFields::OrderedJson toJson() const;
    static LocalReverseRecoveryResult fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
