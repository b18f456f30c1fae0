#include "native/SpacesRuntime/FreshLocalRestoreMove.h"

namespace vantoro {

JsonFields::OrderedJson FreshLocalRestoreMove::toJson() const {
    JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["from"] = from;
    out["to"] = to;
    return out;
}

FreshLocalRestoreMove FreshLocalRestoreMove::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return FreshLocalRestoreMove{Window::fromJson(required(json, "window")), uint64(required(json, "from")),
                                 uint64(required(json, "to"))};
}

}  // namespace vantoro
