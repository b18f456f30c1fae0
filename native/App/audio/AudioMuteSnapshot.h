#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/audio/AudioMuteIdentity.h"
#include "native/App/audio/AudioMuteRecord.h"

namespace vantoro {

// One numbered snapshot file ("001.json" ...): the device records after one event.
struct AudioMuteSnapshot {
    int64_t format = 1;
    int64_t minimumReader = 92;
    std::string session;
    AudioMuteIdentity guardIdentity;
    int64_t sequence = 0;
    std::string event;
    std::vector<AudioMuteRecord> records;

    bool operator==(const AudioMuteSnapshot&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AudioMuteSnapshot, format, minimumReader, session, guardIdentity, sequence, event, records)

}  // namespace vantoro
