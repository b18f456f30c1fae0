#include "native/SpacesRuntime/Rect.h"

#include "native/SpacesRuntime/DecodingError.h"

namespace vantoro {
namespace {

const JsonFields::Json& pair(const JsonFields::Json& json) {
    if (!json.is_array() || json.size() != 2) throw DecodingError("A rectangle part is not a pair of numbers.");
    return json;
}

}  // namespace

JsonFields::OrderedJson Rect::toJson() const {
    return JsonFields::OrderedJson::array({JsonFields::OrderedJson::array({x, y}), JsonFields::OrderedJson::array({width, height})});
}

Rect Rect::fromJson(const JsonFields::Json& json) {
    using JsonFields::number;
    const auto& parts = pair(json);
    const auto& origin = pair(parts[0]);
    const auto& size = pair(parts[1]);
    return Rect{number(origin[0]), number(origin[1]), number(size[0]), number(size[1])};
}

}  // namespace vantoro
