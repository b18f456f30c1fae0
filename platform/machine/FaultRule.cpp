#include "platform/machine/FaultRule.h"

#include "platform/machine/JsonEnum.h"

namespace vantoro::sim {
namespace {
constexpr EnumNames<FaultEffect, 3> kFaultEffectNames{
    {{FaultEffect::fail, "fail"}, {FaultEffect::returnValue, "return"}, {FaultEffect::mutate, "mutate"}}};

bool isCommandList(const nlohmann::json& value) {
    if (!value.is_array() || value.empty()) return false;
    for (const auto& command : value) {
        if (!command.is_object() || !command.contains("command") || !command["command"].is_string()) return false;
    }
    return true;
}
}  // namespace

void to_json(nlohmann::json& json, FaultEffect effect) { json = enumName(effect, kFaultEffectNames); }

void from_json(const nlohmann::json& json, FaultEffect& effect) {
    effect = enumFromName(json, kFaultEffectNames, "fault effect");
}

void FaultRule::validate() const {
    if (operation.empty()) throw SimError(SimError::Case::invalid, "a fault rule needs an operation");
    if (count == 0) throw SimError(SimError::Case::invalid, "a fault rule must act on at least one call");
    if (effect == FaultEffect::mutate && !isCommandList(value)) {
        throw SimError(SimError::Case::invalid, "a mutate fault needs a list of commands, each with a \"command\"");
    }
}

int64_t FaultRule::errorCode(int64_t fallback) const {
    return value.is_number_integer() ? value.get<int64_t>() : fallback;
}

}  // namespace vantoro::sim
