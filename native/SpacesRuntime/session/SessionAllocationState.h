#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/LocalReviewedDesktopAdmission.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

class AllDesktopVisit;
class RestoreDesktopVisit;

// What a session keeps between its allocations: the windows its last full
// allocation admitted, the navigator of its allocation moves (one visit
// journal for the session's life), the all-desktop fit once tiled, and a plan
// the local user reviewed with the creates already counted against it.
struct SessionAllocationState {
    std::optional<std::set<Window>> allocatedWindows;
    std::shared_ptr<RestoreDesktopVisit> allocationVisits;
    std::shared_ptr<AllDesktopVisit> allDesktopFit;
    std::optional<LocalReviewedDesktopAdmission> localReviewedDesktopAdmission;
    int64_t localReviewedCreateArmed = 0;
    std::optional<std::map<Window, FrameBox>> localReviewedFrames;
};

}  // namespace vantoro
