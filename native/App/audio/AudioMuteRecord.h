#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/App/audio/AudioMuteTarget.h"
#include "platform/encoding/JsonFields.h"

namespace vantoro {

// What the guard knows of one device: its mute value before anything was
// written, how far the mute and its restoration went, and what was last read
// back. Records move only along the successor rules below, so a stored
// history can be checked step by step.
struct AudioMuteRecord {
    enum class Phase {
        observed,      // the original value was read; nothing written yet
        muteArmed,     // a mute write is about to be issued
        muted,         // muted and proven so
        restoreArmed,  // a write of the original 0 is about to be issued
        restored,      // the original 0 was written back and proven
        unchanged,     // muted before the session and still muted: nothing to write back
        ownerChanged,  // somebody else unmuted it during the session: kept as they left it
        notIssued,     // the session ended before its mute was issued
        held,          // a write or a read could not be proven: left for local review
    };

    AudioMuteTarget target;
    uint32_t original = 0;
    Phase phase = Phase::observed;
    // Absent when the last read failed or the device could not be identified.
    std::optional<uint32_t> observed;

    bool operator==(const AudioMuteRecord&) const = default;

    // The record meets the condition of entering its phase.
    bool meetsEntryCondition() const;
    // `next` may follow this record's phase.
    bool allows(Phase next) const;
    // Settled so that nothing is owed to the device.
    bool settledCleanly() const;

    // Sorted by target: the order of every stored or handed-out list.
    static std::vector<AudioMuteRecord> sorted(std::vector<AudioMuteRecord> records);

    // The stored form, as the functions below; a snapshot stores its records through these.
    platform::JsonFields::OrderedJson toJson() const;
    static AudioMuteRecord fromJson(const platform::JsonFields::Json& json);
};

void to_json(nlohmann::json& json, AudioMuteRecord::Phase phase);
// A phase that is not a string, or a name it does not know, throws
// platform::DecodingError: a stored record that does not decode.
void from_json(const nlohmann::json& json, AudioMuteRecord::Phase& phase);
void to_json(nlohmann::json& json, const AudioMuteRecord& record);
// A number that is not an unsigned 32-bit integer throws platform::DecodingError.
void from_json(const nlohmann::json& json, AudioMuteRecord& record);

}  // namespace vantoro
