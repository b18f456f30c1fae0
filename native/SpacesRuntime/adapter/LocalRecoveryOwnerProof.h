#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// Whether a window's owner is still the process that was reviewed.
namespace LocalRecoveryOwnerProof {

// True only for a complete identity whose process kept its start identity
// across the list read (`epochBefore`, `epochAfter`) and whose window is
// listed exactly once, owned by that pid, at layer 0, in at most 8,192 rows.
bool matches(const Window& window, const nlohmann::json& rows, std::optional<uint64_t> epochBefore,
             std::optional<uint64_t> epochAfter);

}  // namespace LocalRecoveryOwnerProof
}  // namespace vantoro
