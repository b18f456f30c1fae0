#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro {

// "session.json": the episode's id (its directory's name) and the
// application process that owns its guard.
struct AudioMuteSession {
    int64_t format = 1;
    int64_t minimumReader = 92;
    std::string id;
    uint32_t uid = 0;
    int32_t parentPID = 0;
    uint64_t parentBirth = 0;

    bool operator==(const AudioMuteSession&) const = default;

    // Format 1, reader 92, an id in canonical upper-case UUID text, this
    // process's user, a parent pid above 1 and a known parent birth.
    bool valid() const;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(AudioMuteSession, format, minimumReader, id, uid, parentPID, parentBirth)

}  // namespace vantoro
