#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/App/audio/AudioMuteTarget.h"
#include "native/App/audio/AudioOutputSelectorObservation.h"

namespace vantoro {

// The only access to the audio hardware. Every device access is bracketed by
// reads of the device's UID, so a device id that now names another device is
// never read as the target's nor written.
namespace AudioHardwareOutput {

// The device's UID; nothing when the read fails, reports a size other than 8
// or returns no string.
std::optional<std::string> uid(uint32_t device);
// Reads a default-device selector of the system object (platform::AudioHardware's
// kDefaultOutputDevice or kDefaultSystemOutputDevice). Never fails: a
// failure is recorded in the observation.
AudioOutputSelectorObservation output(uint32_t selector);
// Writes `value` to the target's output mute: only when the UID reads as
// the target's before, the property is settable, the UID still reads so,
// the write succeeds and the UID reads so once more. True only then.
bool setMute(const AudioMuteTarget& target, uint32_t value);
// The target's output mute, read between two UID reads that both match;
// nothing otherwise. A value other than 0 or 1 is returned as read.
std::optional<uint32_t> mute(const AudioMuteTarget& target);

}  // namespace AudioHardwareOutput
}  // namespace vantoro
