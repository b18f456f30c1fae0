#include "native/SpacesRuntime/capcut/CapCutPreservedWindow.h"

namespace vantoro {

platform::JsonFields::OrderedJson CapCutPreservedWindow::toJson() const { return platform::JsonRecord::write(*this); }

CapCutPreservedWindow CapCutPreservedWindow::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<CapCutPreservedWindow>(json);
}

}  // namespace vantoro
