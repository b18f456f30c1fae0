#pragma once

#include <cstdint>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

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

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("id", self.id);
        visit("uid", self.uid);
        visit("parentPID", self.parentPID);
        visit("parentBirth", self.parentBirth);
    }
    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    // A number outside its field's range, or not integral, is a DecodingError.
    static AudioMuteSession fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<AudioMuteSession>(json);
    }
};

}  // namespace vantoro
