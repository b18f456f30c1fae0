#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// One element of an app's accessibility window list: the window number it
// reports (0 when unknown) and its subrole code (NativeSpaceCensus::subroleCode,
// -2 when the subrole could not be read).
struct NativeSpaceCensusAX {
    uint32_t id = 0;
    int64_t subrole = 0;

    bool operator==(const NativeSpaceCensusAX&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("subrole", self.subrole);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeSpaceCensusAX fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
