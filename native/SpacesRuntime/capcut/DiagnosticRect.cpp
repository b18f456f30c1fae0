#include "native/SpacesRuntime/capcut/DiagnosticRect.h"

namespace vantoro {

platform::JsonFields::OrderedJson DiagnosticRect::toJson() const { return platform::JsonRecord::write(*this); }

DiagnosticRect DiagnosticRect::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<DiagnosticRect>(json);
}

}  // namespace vantoro
