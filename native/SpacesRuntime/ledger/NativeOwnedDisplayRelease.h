#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding/JsonFields.h"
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

    platform::JsonFields::OrderedJson toJson() const;
    static NativeOwnedDisplayRelease fromJson(const platform::JsonFields::Json& json);
};

}  // namespace vantoro
