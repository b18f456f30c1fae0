#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// The exact native-fullscreen window and its own Space. The record validates
// nothing itself; its users do.
struct NativeFullscreenSource {
    Window window;
    uint64_t space = 0;

    bool operator==(const NativeFullscreenSource&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("window", self.window);
        visit("space", self.space);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeFullscreenSource fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
