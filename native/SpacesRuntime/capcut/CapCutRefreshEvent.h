#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// One recorded phase of a refresh: an event file "NN-<phase>.json", or
// "complete.json" for the phase "complete". `fullscreen` is the state the
// refresh attached to the phase (wanted or observed), left out when none.
struct CapCutRefreshEvent {
    int64_t format = 1;
    int64_t minimumReader = 0;
    std::string id;
    int64_t sequence = 0;
    std::string phase;
    std::optional<bool> fullscreen;

    bool operator==(const CapCutRefreshEvent&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("format", self.format);
        visit("minimumReader", self.minimumReader);
        visit("id", self.id);
        visit("sequence", self.sequence);
        visit("phase", self.phase);
        visit("fullscreen", self.fullscreen);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static CapCutRefreshEvent fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
