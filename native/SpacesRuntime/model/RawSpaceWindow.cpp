#include "native/SpacesRuntime/model/RawSpaceWindow.h"

namespace vantoro {

platform::JsonFields::OrderedJson RawSpaceWindow::toJson() const {
    platform::JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["membership"] = platform::JsonFields::array(membership);
    return out;
}

RawSpaceWindow RawSpaceWindow::fromJson(const platform::JsonFields::Json& json) {
    using namespace platform::JsonFields;
    return RawSpaceWindow{Window::fromJson(required(json, "window")), uint64Set(required(json, "membership"))};
}

}  // namespace vantoro
