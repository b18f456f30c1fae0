#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// One managed Space of the window server as observed at one moment. The
// ordinary flag takes part in equality; Spaces are not hashed (a set of Spaces
// is held as the set of their ids).
struct Space {
    uint64_t id = 0;
    uint32_t display = 0;
    bool ordinary = false;

    bool operator==(const Space&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("display", self.display);
        visit("ordinary", self.ordinary);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Space fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
