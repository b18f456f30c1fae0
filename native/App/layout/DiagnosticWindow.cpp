#include "native/App/layout/DiagnosticWindow.h"

#include <cmath>

namespace vantoro {
namespace {

bool bounded(const std::optional<DiagnosticRect>& rect) { return !rect || rect->bounded(); }

}  // namespace

bool DiagnosticWindow::finite() const {
    return bounded(target) && bounded(actual) && bounded(cgActual) && (!cgSampledAt || std::isfinite(*cgSampledAt));
}

platform::JsonFields::OrderedJson DiagnosticWindow::toJson() const { return platform::JsonRecord::write(*this); }

DiagnosticWindow DiagnosticWindow::fromJson(const platform::JsonFields::Json& json) {
    return platform::JsonRecord::read<DiagnosticWindow>(json);
}

}  // namespace vantoro
