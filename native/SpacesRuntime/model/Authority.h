#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The authority under which a desktop effect was planned and may be
// dispatched. An effect goes on only while the current authority has the same
// generation and input epoch and its lease is valid.
struct Authority {
    uint64_t generation = 0;
    uint64_t inputEpoch = 0;
    bool leaseValid = false;

    bool operator==(const Authority&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("generation", self.generation);
        visit("inputEpoch", self.inputEpoch);
        visit("leaseValid", self.leaseValid);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Authority fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
