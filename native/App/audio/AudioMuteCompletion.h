#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/audio/AudioMuteIdentity.h"

namespace vantoro {

// "completion.json": the application's acknowledgement that the guard of a
// closed episode exited with status 0.
struct AudioMuteCompletion {
    int64_t format = 1;
    int64_t minimumReader = 92;
    std::string session;
    AudioMuteIdentity guardIdentity;
    int32_t parentPID = 0;
    uint64_t parentBirth = 0;
    int32_t status = 0;
    std::string terminalSHA256;

    bool operator==(const AudioMuteCompletion&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AudioMuteCompletion, format, minimumReader, session, guardIdentity, parentPID, parentBirth,
                                   status, terminalSHA256)

}  // namespace vantoro
