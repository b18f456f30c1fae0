#include "platform/machine/AudioOutputs.h"

#include <algorithm>
#include <string>

#include "platform/machine/SimError.h"

namespace vantoro::sim {

const AudioDevice* AudioOutputs::device(uint32_t id) const {
    const auto found = std::ranges::find(devices, id, &AudioDevice::id);
    return found == devices.end() ? nullptr : &*found;
}

AudioDevice* AudioOutputs::device(uint32_t id) {
    const auto found = std::ranges::find(devices, id, &AudioDevice::id);
    return found == devices.end() ? nullptr : &*found;
}

uint32_t AudioOutputs::add(AudioDevice added) {
    if (added.uid.empty()) throw SimError(SimError::Case::invalid, "an audio device needs a uid");
    if (std::ranges::find(devices, added.uid, &AudioDevice::uid) != devices.end()) {
        throw SimError(SimError::Case::invalid, "an audio device with uid \"" + added.uid + "\" exists");
    }
    added.id = nextDeviceId++;
    devices.push_back(std::move(added));
    return devices.back().id;
}

void AudioOutputs::remove(uint32_t id) {
    if (!device(id)) throw SimError(SimError::Case::notFound, "no audio device " + std::to_string(id));
    std::erase_if(devices, [&](const AudioDevice& candidate) { return candidate.id == id; });
    if (defaultOutput == id) defaultOutput = 0;
    if (defaultSystemOutput == id) defaultSystemOutput = 0;
}

void AudioOutputs::setDefaults(uint32_t output, uint32_t systemOutput) {
    for (const uint32_t id : {output, systemOutput}) {
        if (!device(id)) throw SimError(SimError::Case::notFound, "no audio device " + std::to_string(id));
    }
    defaultOutput = output;
    defaultSystemOutput = systemOutput;
}

}  // namespace vantoro::sim
