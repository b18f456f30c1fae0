#include "platform/machine/MissionControl.h"

namespace vantoro::sim {
namespace {

template <typename T>
void putOptional(nlohmann::json& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}

template <typename T>
void readOptional(const nlohmann::json& json, const char* key, std::optional<T>& value) {
    value.reset();
    if (auto found = json.find(key); found != json.end() && !found->is_null()) value = found->get<T>();
}

template <typename T>
void readField(const nlohmann::json& json, const char* key, T& value) {
    if (auto found = json.find(key); found != json.end()) value = found->get<T>();
}

}  // namespace

void to_json(nlohmann::json& json, const MissionControl& overview) {
    json = nlohmann::json::object();
    json["shown"] = overview.shown;
    json["revealAfterReads"] = overview.revealAfterReads;
    json["ignoresOpen"] = overview.ignoresOpen;
    json["volatileNodes"] = overview.volatileNodes;
    putOptional(json, "pressLandsOn", overview.pressLandsOn);
    json["switchAfterReads"] = overview.switchAfterReads;
    json["presses"] = overview.presses;
    putOptional(json, "pendingRevealReads", overview.pendingRevealReads);
    putOptional(json, "pendingSwitchSpace", overview.pendingSwitchSpace);
    json["pendingSwitchReads"] = overview.pendingSwitchReads;
    json["instances"] = overview.instances;
    json["generation"] = overview.generation;
    json["nextInstance"] = overview.nextInstance;
    json["addCreatesNothing"] = overview.addCreatesNothing;
}

void from_json(const nlohmann::json& json, MissionControl& overview) {
    overview = MissionControl{};
    readField(json, "shown", overview.shown);
    readField(json, "revealAfterReads", overview.revealAfterReads);
    readField(json, "ignoresOpen", overview.ignoresOpen);
    readField(json, "volatileNodes", overview.volatileNodes);
    readOptional(json, "pressLandsOn", overview.pressLandsOn);
    readField(json, "switchAfterReads", overview.switchAfterReads);
    readField(json, "presses", overview.presses);
    readOptional(json, "pendingRevealReads", overview.pendingRevealReads);
    readOptional(json, "pendingSwitchSpace", overview.pendingSwitchSpace);
    readField(json, "pendingSwitchReads", overview.pendingSwitchReads);
    readField(json, "instances", overview.instances);
    readField(json, "generation", overview.generation);
    readField(json, "nextInstance", overview.nextInstance);
    readField(json, "addCreatesNothing", overview.addCreatesNothing);
}

}  // namespace vantoro::sim
