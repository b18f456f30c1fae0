#pragma once

#include <cstdint>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// Where the physical display stood when a fullscreen capture was cleaned up,
// which process was in front, and whether the cleanup returns the captured
// source (false for a display-only navigation).
struct NativeFullscreenCleanupNavigation {
    uint64_t space = 0;
    int32_t pid = 0;
    uint64_t epoch = 0;
    bool returnsOriginalSource = false;

    bool operator==(const NativeFullscreenCleanupNavigation&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("space", self.space);
        visit("pid", self.pid);
        visit("epoch", self.epoch);
        visit("returnsOriginalSource", self.returnsOriginalSource);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeFullscreenCleanupNavigation fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
