#pragma once

#include <cstdint>

#include "native/SpacesRuntime/capcut/DiagnosticRect.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// CapCut's window as a review observed and left it: whether its one Space is
// a full-screen Space, that Space, and its bounds in the window list.
struct CapCutPreservedWindow {
    bool fullscreen = false;
    uint64_t space = 0;
    DiagnosticRect frame;

    bool operator==(const CapCutPreservedWindow&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("fullscreen", self.fullscreen);
        visit("space", self.space);
        visit("frame", self.frame);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static CapCutPreservedWindow fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
