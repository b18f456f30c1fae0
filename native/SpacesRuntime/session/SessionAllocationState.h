#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "native/SpacesRuntime/operations/CurrentSpaceTile.h"
#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/operations/LocalReviewedDesktopAdmission.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

class AllDesktopVisit;
class RestoreDesktopVisit;

// What a session keeps between its allocations and tilings: the windows its
// last full allocation admitted, the navigator of its allocation moves (one
// visit journal for the session's life), the all-desktop fit once tiled
// (kept for the session's life, also after a failure) and whether the fit
// has already put its own frames back, the last tiling of a current desktop,
// and a plan the local user reviewed with the creates already counted
// against it.
struct SessionAllocationState {
    std::optional<std::set<Window>> allocatedWindows;
    std::shared_ptr<RestoreDesktopVisit> allocationVisits;
    std::shared_ptr<AllDesktopVisit> allDesktopFit;
    // From the fit's restore before a singleton allocation until its
    // continuation succeeds: a restore of the session must not restore it again.
    bool allDesktopFitRestored = false;
    CurrentSpaceTile lastCurrentSpaceTile;
    std::optional<LocalReviewedDesktopAdmission> localReviewedDesktopAdmission;
    int64_t localReviewedCreateArmed = 0;
    std::optional<std::map<Window, FrameBox>> localReviewedFrames;
};

}  // namespace vantoro
