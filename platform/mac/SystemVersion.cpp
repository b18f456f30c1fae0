#include "platform/mac/SystemVersion.h"

#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::SystemVersion {

std::optional<std::string> osBuild() {
    const auto call = sim::SimulatedOperation::call("osBuild");
    if (!call || sim::SimulatedOperation::failed(*call)) return std::nullopt;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) {
        if (!value->is_string()) return std::nullopt;
        return value->get<std::string>();
    }
    return call->state->osBuild;
}

}  // namespace vantoro::platform::SystemVersion
