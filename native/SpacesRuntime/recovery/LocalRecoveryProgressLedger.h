#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/SpacesRuntime/recovery/LocalRecoveryProgressEntry.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// The whole content of "local-recovery-progress.json": the reviewed run's
// selected intent and source pin, and one entry per fresh move in the order
// the entries were first recorded.
struct LocalRecoveryProgressLedger {
    int64_t format = 1;
    platform::Uuid selected;
    std::string reviewedSourceSHA256;
    std::vector<LocalRecoveryProgressEntry> entries;

    bool operator==(const LocalRecoveryProgressLedger&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("selected", self.selected);
        visit("reviewedSourceSHA256", self.reviewedSourceSHA256);
        visit("entries", self.entries);
    }

    // Compact, in field order, absent fields left out.
    std::string encode() const;
    // Unknown keys are ignored; a malformed document is platform::DecodingError.
    static LocalRecoveryProgressLedger decode(std::string_view bytes);

    platform::JsonFields::OrderedJson toJson() const;
    static LocalRecoveryProgressLedger fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
