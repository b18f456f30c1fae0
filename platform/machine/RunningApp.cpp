#include "platform/machine/RunningApp.h"

#include "platform/machine/JsonEnum.h"
#include "platform/machine/SimError.h"

namespace vantoro::sim {
namespace {
constexpr EnumNames<ActivationPolicy, 3> kActivationPolicyNames{{{ActivationPolicy::regular, "regular"},
                                                                 {ActivationPolicy::accessory, "accessory"},
                                                                 {ActivationPolicy::prohibited, "prohibited"}}};
}

void to_json(nlohmann::json& json, ActivationPolicy policy) { json = enumName(policy, kActivationPolicyNames); }

void from_json(const nlohmann::json& json, ActivationPolicy& policy) {
    policy = enumFromName(json, kActivationPolicyNames, "activation policy");
}

platform::ActivationPolicy platformPolicy(ActivationPolicy policy) {
    switch (policy) {
        case ActivationPolicy::regular: return platform::ActivationPolicy::regular;
        case ActivationPolicy::accessory: return platform::ActivationPolicy::accessory;
        case ActivationPolicy::prohibited: return platform::ActivationPolicy::prohibited;
    }
    throw SimError(SimError::Case::invalid, "activation policy out of range");
}

}  // namespace vantoro::sim
