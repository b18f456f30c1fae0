#pragma once

#include <cstdint>
#include <optional>

#include "native/SpacesRuntime/model/Authority.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The local user's authority for a desktop effect: any local input raises the
// input epoch.
struct LocalSpaceAuthority {
    uint64_t generation = 0;
    uint64_t inputEpoch = 0;

    bool operator==(const LocalSpaceAuthority&) const = default;

    // The authority a local action stands for, read afresh on every use: a
    // present value with a valid lease, none as generation and epoch 0 with
    // no lease (so no effect passes the gate under it).
    static Authority authorityOf(const std::optional<LocalSpaceAuthority>& local);

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("generation", self.generation);
        visit("inputEpoch", self.inputEpoch);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static LocalSpaceAuthority fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
