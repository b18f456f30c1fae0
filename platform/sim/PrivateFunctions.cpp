#include "platform/sim/PrivateFunctions.h"

namespace vantoro::sim {

bool PrivateFunctions::resolves(const std::string& function) const {
    if (missing.count(function)) return false;
    return frameworkPresent || function.rfind("SLS", 0) != 0;
}

std::map<std::string, std::string> PrivateFunctions::defaultBridgedMoveClass() {
    return {{"initWithWindows:spaceID:", "@32@0:8@16Q24"}, {"performWithWMBridgeDelegate", "v16@0:8"}};
}

void to_json(nlohmann::json& json, const PrivateFunctions& functions) {
    json = nlohmann::json{{"frameworkPresent", functions.frameworkPresent}, {"missing", functions.missing}};
    if (functions.bridgedMoveClass) json["bridgedMoveClass"] = *functions.bridgedMoveClass;
}

void from_json(const nlohmann::json& json, PrivateFunctions& functions) {
    functions.frameworkPresent = json.value("frameworkPresent", true);
    functions.missing = json.value("missing", std::set<std::string>{});
    if (json.contains("bridgedMoveClass")) {
        functions.bridgedMoveClass = json.at("bridgedMoveClass").get<std::map<std::string, std::string>>();
    } else {
        functions.bridgedMoveClass.reset();
    }
}

}  // namespace vantoro::sim
