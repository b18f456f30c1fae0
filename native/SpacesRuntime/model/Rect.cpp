#include "native/SpacesRuntime/model/Rect.h"

#include "platform/encoding/DecodingError.h"

namespace vantoro {
namespace {

const platform::JsonFields::Json& pair(const platform::JsonFields::Json& json) {
    if (!json.is_array() || json.size() != 2) throw platform::DecodingError("A rectangle part is not a pair of numbers.");
    return json;
}

}  // namespace

platform::JsonFields::OrderedJson Rect::toJson() const {
    return platform::JsonFields::OrderedJson::array({platform::JsonFields::OrderedJson::array({x, y}), platform::JsonFields::OrderedJson::array({width, height})});
}

void Rect::write(platform::JsonStreamWriter& out) const {
    out.beginArray();
    out.beginArray();
    out.number(x);
    out.number(y);
    out.endArray();
    out.beginArray();
    out.number(width);
    out.number(height);
    out.endArray();
    out.endArray();
}

Rect Rect::fromJson(const platform::JsonFields::Json& json) {
    using platform::JsonFields::number;
    const auto& parts = pair(json);
    const auto& origin = pair(parts[0]);
    const auto& size = pair(parts[1]);
    return Rect{number(origin[0]), number(origin[1]), number(size[0]), number(size[1])};
}

}  // namespace vantoro
