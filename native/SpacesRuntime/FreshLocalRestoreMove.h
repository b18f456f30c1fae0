#pragma once

#include <cstdint>

#include "native/SpacesRuntime/JsonFields.h"
#include "native/SpacesRuntime/Window.h"

namespace vantoro {

// A reviewed reverse move: put `window` back from Space `from` to Space `to`.
struct FreshLocalRestoreMove {
    Window window;
    uint64_t from = 0;
    uint64_t to = 0;

    bool operator==(const FreshLocalRestoreMove&) const = default;

    JsonFields::OrderedJson toJson() const;
    static FreshLocalRestoreMove fromJson(const JsonFields::Json& json);
};

}  // namespace vantoro
