#include "platform/mac/SystemVersion.h"

#include "platform/mac/SimulatedOperation.h"

namespace vantoro::platform::SystemVersion {

std::optional<std::string> osBuild() {
    const auto call = SimulatedOperation::call("osBuild");
    if (!call || SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = SimulatedOperation::returned(*call)) {
        if (!value->is_string()) return std::nullopt;
        return value->get<std::string>();
    }
    return call->state->osBuild;
}

}  // namespace vantoro::platform::SystemVersion
