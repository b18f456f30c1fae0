#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// A reviewed reverse move: put `window` back from Space `from` to Space `to`.
struct FreshLocalRestoreMove {
    Window window;
    uint64_t from = 0;
    uint64_t to = 0;

    bool operator==(const FreshLocalRestoreMove&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("from", self.from);
        visit("to", self.to);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static FreshLocalRestoreMove fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
