#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The compatibility tag a move placed on its target Space and must clear again.
struct CompatLease {
    uint64_t space = 0;
    int32_t token = 0;

    bool operator==(const CompatLease&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("space", self.space);
        visit("token", self.token);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static CompatLease fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
