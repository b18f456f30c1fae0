#pragma once

#include "platform/types/Rect.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// A rectangle in points as records and reports write it: an object of the
// four numbers, stored exactly as read (never normalised).
struct DiagnosticRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static DiagnosticRect from(const platform::Rect& rect) { return DiagnosticRect{rect.x, rect.y, rect.width, rect.height}; }

    bool operator==(const DiagnosticRect&) const = default;

    // The largest coordinate magnitude the capture diagnostics accept.
    static constexpr double coordinateLimit = 1'000'000;
    // Every component finite and of magnitude at most `coordinateLimit`.
    bool bounded() const;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("x", self.x);
        visit("y", self.y);
        visit("width", self.width);
        visit("height", self.height);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static DiagnosticRect fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
