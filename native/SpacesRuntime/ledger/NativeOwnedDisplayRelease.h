#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenOriginalMode.h"
#include "native/SpacesRuntime/model/Rect.h"

namespace vantoro {

// Proof that the owned display was retired and the physical display restored.
struct NativeOwnedDisplayRelease {
    uint32_t physical = 0;
    uint32_t retiredSurface = 0;
    std::string retiredUUID;
    NativeFullscreenOriginalMode mode;
    Rect bounds;
    bool physicalMain = false;
    uint32_t physicalMirror = 0;
    std::vector<uint32_t> online;

    bool operator==(const NativeOwnedDisplayRelease&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("physical", self.physical);
        visit("retiredSurface", self.retiredSurface);
        visit("retiredUUID", self.retiredUUID);
        visit("mode", self.mode);
        visit("bounds", self.bounds);
        visit("physicalMain", self.physicalMain);
        visit("physicalMirror", self.physicalMirror);
        visit("online", self.online);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static NativeOwnedDisplayRelease fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
