#include "native/App/audio/AudioHardwareOutput.h"

#include "platform/mac/AudioHardware.h"

namespace vantoro::AudioHardwareOutput {
namespace {

namespace hw = platform::AudioHardware;

bool identified(const AudioMuteTarget& target) {
    const auto read = uid(target.id);
    return read && *read == target.uid;
}

}  // namespace

std::optional<std::string> uid(uint32_t device) {
    const auto read = hw::deviceUID(device);
    if (read.status != hw::kNoError || read.size != 8) return std::nullopt;
    return read.value;
}

AudioOutputSelectorObservation output(uint32_t selector) {
    const auto read = hw::systemDevice(selector);
    AudioOutputSelectorObservation observation{read.status == hw::kNoError, read.size, read.value, std::nullopt};
    if (observation.succeeded && observation.reportedSize == 4 && observation.id != 0) {
        observation.uid = uid(observation.id);
    }
    return observation;
}

bool setMute(const AudioMuteTarget& target, uint32_t value) {
    if (!identified(target)) return false;
    const auto settable = hw::outputMuteSettable(target.id);
    if (settable.status != hw::kNoError || !settable.settable) return false;
    if (!identified(target)) return false;
    if (hw::setOutputMute(target.id, value) != hw::kNoError) return false;
    return identified(target);
}

std::optional<uint32_t> mute(const AudioMuteTarget& target) {
    if (!identified(target)) return std::nullopt;
    const auto read = hw::outputMute(target.id);
    if (read.status != hw::kNoError) return std::nullopt;
    if (!identified(target)) return std::nullopt;
    return read.value;
}

}  // namespace vantoro::AudioHardwareOutput
