#include "native/SpacesRuntime/model/RawSpaceWindow.h"

namespace vantoro {

platform::JsonFields::OrderedJson RawSpaceWindow::toJson() const { return platform::JsonRecord::write(*this); }

RawSpaceWindow RawSpaceWindow::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<RawSpaceWindow>(json);
}

}  // namespace vantoro
