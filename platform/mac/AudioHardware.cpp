#include "platform/mac/AudioHardware.h"

#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform::AudioHardware {
namespace {

using nlohmann::json;

// One read: the failed answer under a "fail" rule, the rule's answer under a
// "return" rule, else what the machine says.
template <typename Answer, typename FromValue, typename Read>
Answer read(std::string_view operation, FromValue fromValue, Read answer) {
    const auto call = sim::SimulatedOperation::call(operation);
    if (!call) return Answer{};
    if (sim::SimulatedOperation::failed(*call)) {
        Answer failed{};
        failed.status = sim::SimulatedOperation::errorCode(*call, kBadObject);
        return failed;
    }
    if (const json* value = sim::SimulatedOperation::returned(*call)) return fromValue(*value);
    return answer(*call->state);
}

NumberRead numberFrom(const json& value) {
    return {value.value("status", kNoError), value.value("size", int64_t{4}), value.value("value", 0u)};
}

}  // namespace

NumberRead systemDevice(uint32_t selector) {
    return read<NumberRead>("audioSystemDevice", numberFrom, [&](const sim::SimState& state) {
        if (selector == kDefaultOutputDevice) return NumberRead{kNoError, 4, state.audio.defaultOutput};
        if (selector == kDefaultSystemOutputDevice) return NumberRead{kNoError, 4, state.audio.defaultSystemOutput};
        return NumberRead{kUnknownProperty, 0, 0};
    });
}

StringRead deviceUID(uint32_t device) {
    const auto fromValue = [](const json& value) {
        StringRead answer{value.value("status", kNoError), value.value("size", int64_t{8}), std::nullopt};
        if (value.contains("value") && value["value"].is_string()) answer.value = value["value"].get<std::string>();
        return answer;
    };
    return read<StringRead>("audioDeviceUID", fromValue, [&](const sim::SimState& state) {
        const sim::AudioDevice* found = state.audio.device(device);
        if (!found) return StringRead{kBadObject, 0, std::nullopt};
        return StringRead{kNoError, 8, found->uid};
    });
}

NumberRead outputMute(uint32_t device) {
    return read<NumberRead>("audioMute", numberFrom, [&](const sim::SimState& state) {
        const sim::AudioDevice* found = state.audio.device(device);
        if (!found) return NumberRead{kBadObject, 0, 0};
        return NumberRead{kNoError, 4, found->mute};
    });
}

SettableRead outputMuteSettable(uint32_t device) {
    const auto fromValue = [](const json& value) {
        return SettableRead{value.value("status", kNoError), value.value("settable", false)};
    };
    return read<SettableRead>("audioMuteSettable", fromValue, [&](const sim::SimState& state) {
        const sim::AudioDevice* found = state.audio.device(device);
        if (!found) return SettableRead{kBadObject, false};
        return SettableRead{kNoError, found->muteSettable};
    });
}

Status setOutputMute(uint32_t device, uint32_t value) {
    const auto call = sim::SimulatedOperation::call("audioSetMute");
    if (!call) return kBadObject;
    if (sim::SimulatedOperation::failed(*call)) return sim::SimulatedOperation::errorCode(*call, kIllegalOperation);
    if (const json* answer = sim::SimulatedOperation::returned(*call)) {
        return answer->is_number_integer() ? answer->get<Status>() : kNoError;
    }
    try {
        return sim::SimulatedMac::open().transact([&](sim::SimState& state) {
            sim::AudioDevice* found = state.audio.device(device);
            if (!found) return kBadObject;
            if (!found->muteSettable || found->muteWrites == sim::MuteWrites::refuse) return kIllegalOperation;
            if (found->muteWrites == sim::MuteWrites::apply) found->mute = value;
            return kNoError;
        });
    } catch (const sim::SimError&) {
        return kBadObject;
    }
}

}  // namespace vantoro::platform::AudioHardware
