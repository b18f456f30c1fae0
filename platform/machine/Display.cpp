#include "platform/machine/Display.h"

#include <algorithm>

namespace vantoro::sim {

const Space* Display::space(uint64_t spaceId) const {
    auto found = std::find_if(spaces.begin(), spaces.end(), [&](const Space& space) { return space.id == spaceId; });
    return found == spaces.end() ? nullptr : &*found;
}

const platform::DisplayMode* Display::modeWithID(int32_t modeID) const {
    auto found =
        std::find_if(modes.begin(), modes.end(), [&](const platform::DisplayMode& mode) { return mode.modeID == modeID; });
    return found == modes.end() ? nullptr : &*found;
}

void to_json(nlohmann::json& json, const Display& display) {
    json = nlohmann::json{{"id", display.id},
                          {"uuid", display.uuid},
                          {"name", display.name},
                          {"vendorID", display.vendorID},
                          {"productID", display.productID},
                          {"serial", display.serial},
                          {"bounds", display.bounds},
                          {"mode", display.mode},
                          {"modes", display.modes},
                          {"isMain", display.isMain},
                          {"spaces", display.spaces},
                          {"currentSpace", display.currentSpace}};
    if (display.mirrorOf) json["mirrorOf"] = *display.mirrorOf;
    if (display.virtualDisplay) json["virtualDisplay"] = *display.virtualDisplay;
}

void from_json(const nlohmann::json& json, Display& display) {
    const Display defaults;
    display.id = json.value("id", defaults.id);
    display.uuid = json.value("uuid", defaults.uuid);
    display.name = json.value("name", defaults.name);
    display.vendorID = json.value("vendorID", defaults.vendorID);
    display.productID = json.value("productID", defaults.productID);
    display.serial = json.value("serial", defaults.serial);
    display.bounds = json.value("bounds", defaults.bounds);
    display.mode = json.value("mode", defaults.mode);
    if (json.contains("modes")) {
        display.modes = json.at("modes").get<std::vector<platform::DisplayMode>>();
    } else {
        display.modes = {display.mode};
    }
    display.isMain = json.value("isMain", defaults.isMain);
    display.spaces = json.value("spaces", defaults.spaces);
    display.currentSpace = json.value("currentSpace", defaults.currentSpace);
    display.mirrorOf.reset();
    if (auto mirror = json.find("mirrorOf"); mirror != json.end()) display.mirrorOf = mirror->get<uint32_t>();
    display.virtualDisplay.reset();
    if (auto info = json.find("virtualDisplay"); info != json.end()) {
        display.virtualDisplay = info->get<VirtualDisplayInfo>();
    }
}

}  // namespace vantoro::sim
