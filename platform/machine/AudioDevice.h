#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/machine/JsonEnum.h"

namespace vantoro::sim {

// How a device takes a write of its mute property: it applies it, refuses it
// with an error, or reports success and keeps its old value (a driver that
// drops the request).
enum class MuteWrites { apply, refuse, ignore };

inline constexpr EnumNames<MuteWrites, 3> kMuteWritesNames{
    {{MuteWrites::apply, "apply"}, {MuteWrites::refuse, "refuse"}, {MuteWrites::ignore, "ignore"}}};

inline void to_json(nlohmann::json& json, MuteWrites value) { json = enumName(value, kMuteWritesNames); }
inline void from_json(const nlohmann::json& json, MuteWrites& value) {
    value = enumFromName(json, kMuteWritesNames, "mute write behaviour");
}

// One audio output device, as the audio hardware layer lists it.
struct AudioDevice {
    uint32_t id = 0;
    // The device's persistent identifier; another device may later get the same id.
    std::string uid;
    std::string name;
    // The output mute property as the device reports it: 0 or 1, or any
    // other value a misbehaving driver hands back.
    uint32_t mute = 0;
    bool muteSettable = true;
    MuteWrites muteWrites = MuteWrites::apply;

    bool operator==(const AudioDevice&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AudioDevice, id, uid, name, mute, muteSettable, muteWrites)

}  // namespace vantoro::sim
