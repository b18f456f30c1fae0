#include "native/SpacesRuntime/capcut/DiagnosticRect.h"

#include <cmath>

namespace vantoro {

namespace {

bool boundedComponent(double value) { return std::isfinite(value) && std::fabs(value) <= DiagnosticRect::coordinateLimit; }

}  // namespace

bool DiagnosticRect::bounded() const {
    return boundedComponent(x) && boundedComponent(y) && boundedComponent(width) && boundedComponent(height);
}

platform::JsonFields::OrderedJson DiagnosticRect::toJson() const { return platform::JsonRecord::write(*this); }

DiagnosticRect DiagnosticRect::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<DiagnosticRect>(json);
}

}  // namespace vantoro
