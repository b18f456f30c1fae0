#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/audio/AudioMuteIdentity.h"

namespace vantoro {

// "terminal.json": closes an episode by naming its last snapshot and its digest.
struct AudioMuteTerminal {
    int64_t format = 1;
    int64_t minimumReader = 92;
    std::string session;
    AudioMuteIdentity guardIdentity;
    std::string lastFile;
    std::string lastSHA256;

    bool operator==(const AudioMuteTerminal&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AudioMuteTerminal, format, minimumReader, session, guardIdentity, lastFile, lastSHA256)

}  // namespace vantoro
