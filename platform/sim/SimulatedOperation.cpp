#include "platform/sim/SimulatedOperation.h"

#include <chrono>
#include <string>

#include "platform/tasks/Clock.h"
#include "platform/types/PlatformException.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"

namespace vantoro::sim::SimulatedOperation {

std::optional<sim::SimCall> call(std::string_view operation) {
    std::optional<sim::SimCall> made;
    try {
        made = sim::SimulatedMac::open().call(operation);
    } catch (const sim::SimError&) {
        return std::nullopt;
    }
    const auto latency = made->state->latency.find(std::string(operation));
    if (latency != made->state->latency.end() && latency->second > 0) {
        platform::Clock::current().block(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(latency->second)));
    }
    if (failed(*made) && made->fault->value == "exception") {
        throw platform::PlatformException("the simulated operation " + std::string(operation) + " raised an exception");
    }
    return made;
}

bool failed(const sim::SimCall& call) { return call.fault && call.fault->effect == sim::FaultEffect::fail; }

const nlohmann::json* returned(const sim::SimCall& call) {
    if (!call.fault || call.fault->effect != sim::FaultEffect::returnValue) return nullptr;
    return &call.fault->value;
}

int32_t errorCode(const sim::SimCall& call, int32_t fallback) {
    if (!failed(call) || !call.fault->value.is_number_integer()) return fallback;
    return call.fault->value.get<int32_t>();
}

}  // namespace vantoro::sim::SimulatedOperation
