#pragma once

#include <cstdint>

#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

// What the preservation of a fullscreen source hands back once its navigation
// record is confirmed; the capture keeps it until it stops, and the stop
// brings the source back from it. One exists only with a confirmed record.
struct NativeFullscreenNavigationToken {
    NativeFullscreenSource source;
    platform::Uuid id;  // the confirmed navigation record
    uint64_t inputEpoch = 0;
    uint8_t adaptationOrdinal = 0;
    uint32_t physical = 0;
    uint32_t virtualDisplay = 0;
    uint32_t captured = 0;
    uint64_t generation = 0;

    bool operator==(const NativeFullscreenNavigationToken&) const = default;
};

}  // namespace vantoro
