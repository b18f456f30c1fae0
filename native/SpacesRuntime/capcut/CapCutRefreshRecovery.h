#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "native/SpacesRuntime/capcut/CapCutPreservedWindow.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// "observed-recovery.json": a local review's settlement of a refresh whose
// last action stayed unknown. `minimumReader` names the review that wrote it
// (99, 100, 103, 104 or 105); `pins` maps every other file of the refresh
// directory to the SHA-256 of its bytes.
struct CapCutRefreshRecovery {
    int64_t format = 1;
    int64_t minimumReader = 0;
    std::string id;
    std::string nativeID;
    std::map<std::string, std::string> pins;
    std::string nativeLedgerSHA256;
    std::string nativeRetirementSHA256;
    std::string disposition;
    std::string historicalOutcome;
    std::optional<CapCutPreservedWindow> preservedWindow;
    std::optional<std::string> diagnosticRun;

    bool operator==(const CapCutRefreshRecovery&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("id", self.id);
        visit("nativeID", self.nativeID);
        visit("pins", self.pins);
        visit("nativeLedgerSHA256", self.nativeLedgerSHA256);
        visit("nativeRetirementSHA256", self.nativeRetirementSHA256);
        visit("disposition", self.disposition);
        visit("historicalOutcome", self.historicalOutcome);
        visit("preservedWindow", self.preservedWindow);
        visit("diagnosticRun", self.diagnosticRun);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static CapCutRefreshRecovery fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
