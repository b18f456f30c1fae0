#pragma once

#include <cstdint>
#include <set>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// One observed window and the ids of the Spaces it belongs to (may be empty).
struct RawSpaceWindow {
    Window window;
    std::set<uint64_t> membership;

    bool operator==(const RawSpaceWindow&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("membership", self.membership);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static RawSpaceWindow fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
