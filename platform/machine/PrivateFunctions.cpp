#include "platform/machine/PrivateFunctions.h"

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
    json["bridgedMoveClass"] = functions.bridgedMoveClass ? nlohmann::json(*functions.bridgedMoveClass) : nlohmann::json();
}

void from_json(const nlohmann::json& json, PrivateFunctions& functions) {
    const PrivateFunctions defaults;
    functions.frameworkPresent = json.value("frameworkPresent", defaults.frameworkPresent);
    functions.missing = json.value("missing", defaults.missing);
    const auto moveClass = json.find("bridgedMoveClass");
    if (moveClass == json.end()) {
        functions.bridgedMoveClass = defaults.bridgedMoveClass;
    } else if (moveClass->is_null()) {
        functions.bridgedMoveClass.reset();
    } else {
        functions.bridgedMoveClass = moveClass->get<std::map<std::string, std::string>>();
    }
}

}  // namespace vantoro::sim
