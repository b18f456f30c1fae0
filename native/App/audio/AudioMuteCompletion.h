#pragma once

#include <cstdint>
#include <string>

#include "native/App/audio/AudioMuteIdentity.h"
#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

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

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("session", self.session);
        visit("guardIdentity", self.guardIdentity);
        visit("parentPID", self.parentPID);
        visit("parentBirth", self.parentBirth);
        visit("status", self.status);
        visit("terminalSHA256", self.terminalSHA256);
    }
    platform::JsonFields::OrderedJson toJson() const { return platform::JsonRecord::write(*this); }
    // A number outside its field's range, or not integral, is a DecodingError.
    static AudioMuteCompletion fromJson(const platform::JsonFields::Json& json) {
        return platform::JsonRecord::read<AudioMuteCompletion>(json);
    }
};

}  // namespace vantoro
