#pragma once

#include <cstdint>
#include <vector>

#include "native/SpacesRuntime/ledger/FullscreenNavigationRecord.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The body of a fullscreen navigation journal file.
struct FullscreenNavigationLedger {
    int64_t format = 1;
    std::vector<FullscreenNavigationRecord> records;

    bool operator==(const FullscreenNavigationLedger&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("records", self.records);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static FullscreenNavigationLedger fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
