#pragma once

#include <cstdint>
#include <set>

#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// One observed window and the ids of the Spaces it belongs to (may be empty).
struct RawSpaceWindow {
    Window window;
    std::set<uint64_t> membership;

    bool operator==(const RawSpaceWindow&) const = default;

    platform::JsonFields::OrderedJson toJson() const;
    static RawSpaceWindow fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
