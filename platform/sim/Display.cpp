#include "platform/sim/Display.h"

#include <algorithm>

namespace vantoro::sim {

const Space* Display::space(uint64_t spaceId) const {
    auto found = std::find_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == spaceId; });
    return found == spaces.end() ? nullptr : &*found;
}

void to_json(nlohmann::json& json, const Display& display) {
    json = nlohmann::json{{"id", display.id},         {"uuid", display.uuid},     {"bounds", display.bounds},
                          {"mode", display.mode},     {"isMain", display.isMain}, {"spaces", display.spaces},
                          {"currentSpace", display.currentSpace}};
    if (display.mirrorOf) json["mirrorOf"] = *display.mirrorOf;
}

void from_json(const nlohmann::json& json, Display& display) {
    const Display defaults;
    display.id = json.value("id", defaults.id);
    display.uuid = json.value("uuid", defaults.uuid);
    display.bounds = json.value("bounds", defaults.bounds);
    display.mode = json.value("mode", defaults.mode);
    display.isMain = json.value("isMain", defaults.isMain);
    display.spaces = json.value("spaces", defaults.spaces);
    display.currentSpace = json.value("currentSpace", defaults.currentSpace);
    display.mirrorOf.reset();
    if (auto mirror = json.find("mirrorOf"); mirror != json.end()) display.mirrorOf = mirror->get<uint32_t>();
}

}  // namespace vantoro::sim
