#pragma once

#include <nlohmann/json.hpp>

namespace vantoro {

// Whether a finished local export holds anything worth saving.
namespace DiagnosticSaveAvailability {

// True for an object with a non-empty "records" list (a "records" member of
// another type counts as empty), or with a "cleanup" or "primaryFailure" member.
bool containsEvidence(const nlohmann::json& exported);

}  // namespace DiagnosticSaveAvailability
}  // namespace vantoro
