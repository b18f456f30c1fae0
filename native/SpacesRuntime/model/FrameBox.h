#pragma once

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// A window frame as the journal stores it: the normalised rectangle (minimum
// corner, absolute extents). Equality is exact on all four doubles.
struct FrameBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Normalises `rect`: x and y its minimum corner, width and height its extents.
    static FrameBox from(const Rect& rect);
    Rect rect() const { return Rect{x, y, width, height}; }

    // A frame the journal may store: all values finite and below 1,000,000 in
    // magnitude, width and height above 0.
    bool finite() const;
    // Each of the four values differs from the normalised rectangle's by
    // strictly less than 3 points.
    bool matches(const Rect& rect) const;

    bool operator==(const FrameBox&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("x", self.x);
        visit("y", self.y);
        visit("width", self.width);
        visit("height", self.height);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static FrameBox fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
