#include "native/App/capture/startup/CaptureStartupOwnerProof.h"

namespace vantoro {

bool CaptureStartupOwnerProof::operator==(const CaptureStartupOwnerProof& other) const {
    const bool sameFullscreen = fullscreen.has_value() == other.fullscreen.has_value() &&
                                (!fullscreen || NativeFullscreenReadinessProof::sameReadiness(*fullscreen, *other.fullscreen));
    return target == other.target && physical == other.physical && physicalUUID == other.physicalUUID &&
           targetUUID == other.targetUUID && mode == other.mode && viewport == other.viewport &&
           currentSpace == other.currentSpace && ownedPreimage == other.ownedPreimage && sameFullscreen;
}

}  // namespace vantoro
