#pragma once

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonStreamWriter.h"

namespace vantoro {

// A plain rectangle in global display points (origin and size), as display
// bounds and window frames are read. Stored records write it as
// [[x, y], [width, height]].
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;

    platform::JsonFields::OrderedJson toJson() const;
    // The same bytes as `toJson` written, with no tree in between.
    void write(platform::JsonStreamWriter& out) const;
    static Rect fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
