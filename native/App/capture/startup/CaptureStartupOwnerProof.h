#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenReadinessProof.h"
#include "platform/types/Rect.h"

namespace vantoro {

// The identity of a capture at the moment of a readiness read: the display
// to capture and the physical one behind it, their UUIDs, the target's mode
// (I/O mode id, width, height, pixel width, pixel height), bounds and current
// Space, the owned display's configuration preimage (empty without one) and
// the fullscreen source's proof when one is bound.
struct CaptureStartupOwnerProof {
    uint32_t target = 0;
    uint32_t physical = 0;
    std::string physicalUUID;
    std::string targetUUID;
    std::vector<int64_t> mode;
    platform::Rect viewport;
    uint64_t currentSpace = 0;
    std::string ownedPreimage;
    std::optional<NativeFullscreenReadinessProof> fullscreen;

    // Member by member; the fullscreen proofs by their own readiness rule.
    bool operator==(const CaptureStartupOwnerProof& other) const;
};

}  // namespace vantoro
