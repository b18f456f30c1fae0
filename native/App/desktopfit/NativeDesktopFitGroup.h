#pragma once

#include <cstdint>
#include <vector>

#include "native/SpacesRuntime/model/Window.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro::NativeDesktopFitCheckpoint {

// One Desktop of the fit plan and the controlled windows that are on it
// alone, in window order.
struct Group {
    uint64_t space = 0;
    std::vector<Window> windows;

    bool operator==(const Group&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("space", self.space);
        visit("windows", self.windows);
    }
    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    static Group fromJson(const platform::JsonFields::Json& json) { return platform::JsonRecord::read<Group>(json); }
};

}  // namespace vantoro::NativeDesktopFitCheckpoint
