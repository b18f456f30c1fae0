#include "native/SpacesRuntime/StableWindowTagEvidence.h"

namespace vantoro {

JsonFields::OrderedJson StableWindowTagEvidence::toJson() const {
    JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["first"] = first;
    out["second"] = second;
    return out;
}

StableWindowTagEvidence StableWindowTagEvidence::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return StableWindowTagEvidence{Window::fromJson(required(json, "window")), uint64(required(json, "first")),
                                   uint64(required(json, "second"))};
}

}  // namespace vantoro
