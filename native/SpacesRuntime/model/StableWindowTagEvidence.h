#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// Two reads of a window's tag word.
struct StableWindowTagEvidence {
    Window window;
    uint64_t first = 0;
    uint64_t second = 0;

    bool operator==(const StableWindowTagEvidence&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("first", self.first);
        visit("second", self.second);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static StableWindowTagEvidence fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
