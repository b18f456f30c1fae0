#include "native/App/diagnostics/DiagnosticSaveAvailability.h"

namespace vantoro::DiagnosticSaveAvailability {

bool containsEvidence(const nlohmann::json& exported) {
    if (!exported.is_object()) return false;
    const auto records = exported.find("records");
    const bool hasRecords = records != exported.end() && records->is_array() && !records->empty();
    return hasRecords || exported.contains("cleanup") || exported.contains("primaryFailure");
}

}  // namespace vantoro::DiagnosticSaveAvailability
