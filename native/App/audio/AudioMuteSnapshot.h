#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/App/audio/AudioMuteIdentity.h"
#include "native/App/audio/AudioMuteRecord.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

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

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("session", self.session);
        visit("guardIdentity", self.guardIdentity);
        visit("sequence", self.sequence);
        visit("event", self.event);
        visit("records", self.records);
    }
    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    // A number outside its field's range, or not integral, is a DecodingError.
    static AudioMuteSnapshot fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<AudioMuteSnapshot>(json);
    }
};

}  // namespace vantoro
