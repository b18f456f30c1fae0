#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// What was in front during a fullscreen retirement's observations: the
// frontmost process (pid and start time) and the physical display's current Space.
struct FullscreenForeground {
    int32_t pid = 0;
    uint64_t birth = 0;
    uint64_t space = 0;

    bool operator==(const FullscreenForeground&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("pid", self.pid);
        visit("birth", self.birth);
        visit("space", self.space);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static FullscreenForeground fromJson(const platform::JsonFields::Json& json);

    // What is in front now: the frontmost app (not the login window) with its
    // pid and start time, and the current Space of `display`, read through an
    // adapter that can change nothing. JournalError::invalidProof when any is
    // missing.
    static FullscreenForeground sample(uint32_t display);
};

}  // namespace vantoro
