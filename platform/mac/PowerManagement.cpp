#include "platform/mac/PowerManagement.h"

#include <unistd.h>

#include "platform/sim/SimulatedMac.h"

namespace vantoro::platform::PowerManagement {
namespace {

int32_t failureCode(const sim::FaultRule& rule) {
    return rule.value.is_number_integer() ? rule.value.get<int32_t>() : kError;
}

}  // namespace

CreateResult createAssertion(const std::string& type, const std::string& name) {
    const auto mac = sim::SimulatedMac::open();
    if (auto fault = mac.consumeFault("powerAssertionCreate")) {
        if (fault->effect == sim::FaultEffect::fail) return {failureCode(*fault), 0};
        if (fault->effect == sim::FaultEffect::returnValue) {
            return {fault->value.value("status", kError), fault->value.value("id", 0u)};
        }
    }
    const uint32_t id = mac.transact([&](sim::SimState& state) {
        return state.createPowerAssertion(type, name, static_cast<int32_t>(getpid()));
    });
    return {kSuccess, id};
}

int32_t releaseAssertion(uint32_t id) {
    const auto mac = sim::SimulatedMac::open();
    if (auto fault = mac.consumeFault("powerAssertionRelease"); fault && fault->effect == sim::FaultEffect::fail) {
        return failureCode(*fault);
    }
    const bool released = mac.transact([&](sim::SimState& state) { return state.releasePowerAssertion(id); });
    return released ? kSuccess : kNotFound;
}

int32_t declareUserActivity(const std::string& name, uint32_t& assertion) {
    const auto mac = sim::SimulatedMac::open();
    if (auto fault = mac.consumeFault("powerDeclareUserActivity"); fault && fault->effect == sim::FaultEffect::fail) {
        return failureCode(*fault);
    }
    // The declaration's assertion is kept and handed back each time; one that
    // is gone is taken anew.
    assertion = mac.transact([&](sim::SimState& state) {
        for (const auto& held : state.powerAssertions) {
            if (held.id == assertion) return assertion;
        }
        return state.createPowerAssertion(kUserIsActive, name, static_cast<int32_t>(getpid()));
    });
    return kSuccess;
}

}  // namespace vantoro::platform::PowerManagement
