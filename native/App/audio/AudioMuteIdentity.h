#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace vantoro {

// A guard process: its pid and its birth (start time in microseconds), which
// together never name a later process behind a reused pid.
struct AudioMuteIdentity {
    int32_t pid = 0;
    uint64_t birth = 0;

    bool operator==(const AudioMuteIdentity&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AudioMuteIdentity, pid, birth)

}  // namespace vantoro
