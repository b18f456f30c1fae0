#include "native/SpacesRuntime/RawSpaceWindow.h"

namespace vantoro {

JsonFields::OrderedJson RawSpaceWindow::toJson() const {
    JsonFields::OrderedJson out;
    out["window"] = window.toJson();
    out["membership"] = JsonFields::array(membership);
    return out;
}

RawSpaceWindow RawSpaceWindow::fromJson(const JsonFields::Json& json) {
    using namespace JsonFields;
    return RawSpaceWindow{Window::fromJson(required(json, "window")), uint64Set(required(json, "membership"))};
}

}  // namespace vantoro
