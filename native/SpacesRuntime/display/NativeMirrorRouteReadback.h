#pragma once

#include <cstdint>
#include <optional>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/display/NativeMirrorRouteObservation.h"

namespace vantoro {

// Two readings of the display topology taken one after the other for the
// route from the physical display through the private virtual display to the
// captured display. The adapter only reads; the route is judged here.
struct NativeMirrorRouteReadback {
    uint32_t physical = 0;
    uint32_t virtualDisplay = 0;  // "virtual"
    uint32_t captured = 0;
    NativeMirrorRouteObservation first;
    NativeMirrorRouteObservation second;

    // NativeMirrorDisplayRoute::resolve over these fields.
    uint32_t resolvedDisplay(std::optional<uint32_t> retaining) const;

    bool operator==(const NativeMirrorRouteReadback&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("physical", self.physical);
        visit("virtual", self.virtualDisplay);
        visit("captured", self.captured);
        visit("first", self.first);
        visit("second", self.second);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeMirrorRouteReadback fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
