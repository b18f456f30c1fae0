#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/machine/AudioDevice.h"

namespace vantoro::sim {

// The machine's audio outputs: its devices and which of them the system
// plays to (the default output) and plays alerts to (the default system
// output). A default of 0 names no device.
struct AudioOutputs {
    std::vector<AudioDevice> devices;
    uint32_t defaultOutput = 0;
    uint32_t defaultSystemOutput = 0;
    uint32_t nextDeviceId = 60;

    bool operator==(const AudioOutputs&) const = default;

    const AudioDevice* device(uint32_t id) const;
    AudioDevice* device(uint32_t id);
    // Adds `device` under the next id (its uid must be new and not empty) and returns the id.
    uint32_t add(AudioDevice device);
    // Removes a device; a default that named it then names no device.
    void remove(uint32_t id);
    // Makes `output` (and `systemOutput`) the defaults; each must be a device.
    void setDefaults(uint32_t output, uint32_t systemOutput);
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AudioOutputs, devices, defaultOutput, defaultSystemOutput, nextDeviceId)

}  // namespace vantoro::sim
