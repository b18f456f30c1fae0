#include "native/SpacesRuntime/model/StableWindowTagEvidence.h"

namespace vantoro {

platform::JsonFields::OrderedJson StableWindowTagEvidence::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["first"] = first;
    out["second"] = second;
    return out;
}

StableWindowTagEvidence StableWindowTagEvidence::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return StableWindowTagEvidence{Window::fromJson(required(json, "window")), uint64(required(json, "first")),
                                   uint64(required(json, "second"))};
}

}  // namespace vantoro
