#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantoro::platform {

// The audio hardware's property calls that the application makes, in the
// hardware layer's own terms: a status (0 for no error), the data size the
// call reported and the data. Answered by the simulated Mac's audio outputs;
// every call is one simulated operation, so a test can fail it, answer it or
// change the machine just before it ("mutate").
namespace AudioHardware {

using Status = int32_t;

constexpr uint32_t fourCharCode(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr Status kNoError = 0;
inline constexpr Status kBadObject = static_cast<Status>(fourCharCode("!obj"));
inline constexpr Status kUnknownProperty = static_cast<Status>(fourCharCode("who?"));
inline constexpr Status kIllegalOperation = static_cast<Status>(fourCharCode("nope"));

// Selectors of the system object that name a device.
inline constexpr uint32_t kDefaultOutputDevice = fourCharCode("dOut");
inline constexpr uint32_t kDefaultSystemOutputDevice = fourCharCode("sOut");

// A 4-byte property read.
struct NumberRead {
    Status status = kBadObject;
    int64_t size = 0;
    uint32_t value = 0;
};

// The device-UID read: a string reference of 8 bytes.
struct StringRead {
    Status status = kBadObject;
    int64_t size = 0;
    std::optional<std::string> value;
};

struct SettableRead {
    Status status = kBadObject;
    bool settable = false;
};

// The device id a selector of the system object names (global scope, main
// element); an unknown selector is kUnknownProperty. Operation "audioSystemDevice";
// a "return" rule answers {"status", "size", "value"}.
NumberRead systemDevice(uint32_t selector);
// The device's UID (global scope); a device the machine does not have is
// kBadObject. Operation "audioDeviceUID"; "return" answers {"status", "size", "value"}.
StringRead deviceUID(uint32_t device);
// The device's output mute (output scope, main element). Operation
// "audioMute"; "return" answers {"status", "size", "value"}.
NumberRead outputMute(uint32_t device);
// Whether the output mute may be written. Operation "audioMuteSettable";
// "return" answers {"status", "settable"}.
SettableRead outputMuteSettable(uint32_t device);
// Writes the output mute (4 bytes). The device decides what happens
// (sim::MuteWrites): applied, refused with kIllegalOperation, or reported
// done with nothing changed. Operation "audioSetMute": "fail" answers the
// rule's code (kIllegalOperation without one), "return" answers its code
// with nothing changed.
Status setOutputMute(uint32_t device, uint32_t value);

}  // namespace AudioHardware
}  // namespace vantoro::platform
