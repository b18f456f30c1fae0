#include "platform/sim/RunningApp.h"

#include "platform/sim/JsonEnum.h"

namespace vantoro::sim {
namespace {
constexpr EnumNames<ActivationPolicy, 3> kNames{{{ActivationPolicy::regular, "regular"},
                                                 {ActivationPolicy::accessory, "accessory"},
                                                 {ActivationPolicy::prohibited, "prohibited"}}};
}

void to_json(nlohmann::json& json, ActivationPolicy policy) { json = enumName(policy, kNames); }

void from_json(const nlohmann::json& json, ActivationPolicy& policy) {
    policy = enumFromName(json, kNames, "activation policy");
}

}  // namespace vantoro::sim
