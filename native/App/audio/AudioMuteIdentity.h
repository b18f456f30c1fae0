#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// A guard process: its pid and its birth (start time in microseconds), which
// together never name a later process behind a reused pid.
struct AudioMuteIdentity {
    int32_t pid = 0;
    uint64_t birth = 0;

    bool operator==(const AudioMuteIdentity&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("pid", self.pid);
        visit("birth", self.birth);
    }
    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    // A number outside its field's range, or not integral, is a DecodingError.
    static AudioMuteIdentity fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<AudioMuteIdentity>(json);
    }
};

}  // namespace vantoro
