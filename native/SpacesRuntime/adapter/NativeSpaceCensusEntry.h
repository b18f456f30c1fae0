#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// One listed window as the window list showed it: number, owner pid, its
// Space ids (ascending, no repeats) and whether it was on screen.
struct NativeSpaceCensusEntry {
    uint32_t id = 0;
    int32_t pid = 0;
    std::vector<uint64_t> spaces;
    std::optional<bool> onscreen;

    bool operator==(const NativeSpaceCensusEntry&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("pid", self.pid);
        visit("spaces", self.spaces);
        visit("onscreen", self.onscreen);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeSpaceCensusEntry fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
