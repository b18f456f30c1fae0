#include "native/App/diagnostics/CleanupObservationDiagnostic.h"

#include <cmath>

namespace vantoro::CleanupObservationDiagnostic {
namespace {

const IntegerRange* integerRange(const std::string& name) {
    for (const auto& range : integers)
        if (name == range.name) return &range;
    return nullptr;
}

bool validValue(const std::string& name, const nlohmann::json& value) {
    if (!value.is_number()) return false;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return false;
    if (const auto* range = integerRange(name))
        return number == std::trunc(number) && number >= static_cast<double>(range->lowest) &&
               number <= static_cast<double>(range->highest);
    return std::fabs(number) <= geometryLimit;
}

}  // namespace

const std::set<std::string>& fields() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all(geometry.begin(), geometry.end());
        for (const auto& range : integers) all.insert(range.name);
        return all;
    }();
    return names;
}

bool validFields(const nlohmann::json& values) {
    if (!values.is_object()) return false;
    for (const auto& [name, value] : values.items())
        if (fields().contains(name) && !validValue(name, value)) return false;
    return true;
}

}  // namespace vantoro::CleanupObservationDiagnostic
