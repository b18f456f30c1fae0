#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// CapCut's window as a refresh names it: the process (pid and its start time
// in microseconds, so a reused pid never passes for it) and the window
// server's window number.
struct CapCutRefreshIdentity {
    int32_t pid = 0;
    uint64_t birth = 0;
    uint32_t window = 0;

    bool operator==(const CapCutRefreshIdentity&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("pid", self.pid);
        visit("birth", self.birth);
        visit("window", self.window);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static CapCutRefreshIdentity fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
