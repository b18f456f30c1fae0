#include "native/SpacesRuntime/NativeFullscreenSource.h"

namespace vantoro {

JsonFields::OrderedJson NativeFullscreenSource::toJson() const {
    JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["space"] = space;
    return out;
}

NativeFullscreenSource NativeFullscreenSource::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return NativeFullscreenSource{Window::fromJson(required(json, "window")), uint64(required(json, "space"))};
}

}  // namespace vantoro
