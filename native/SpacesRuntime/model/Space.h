#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"

namespace vantoro {

// One managed Space of the window server as observed at one moment. The
// ordinary flag takes part in equality; Spaces are not hashed (a set of Spaces
// is held as the set of their ids).
struct Space {
    uint64_t id = 0;
    uint32_t display = 0;
    bool ordinary = false;

    bool operator==(const Space&) const = default;

    platform::JsonFields::OrderedJson toJson() const;
    static Space fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
