#pragma once

#include <cstdint>
#include <string>

#include "native/App/audio/AudioMuteIdentity.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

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

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("session", self.session);
        visit("guardIdentity", self.guardIdentity);
        visit("lastFile", self.lastFile);
        visit("lastSHA256", self.lastSHA256);
    }
    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    // A number outside its field's range, or not integral, is a DecodingError.
    static AudioMuteTerminal fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<AudioMuteTerminal>(json);
    }
};

}  // namespace vantoro
