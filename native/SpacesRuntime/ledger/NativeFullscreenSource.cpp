#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"

namespace vantoro {

platform::JsonFields::OrderedJson NativeFullscreenSource::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["space"] = space;
    return out;
}

NativeFullscreenSource NativeFullscreenSource::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return NativeFullscreenSource{Window::fromJson(required(json, "window")), uint64(required(json, "space"))};
}

}  // namespace vantoro
