#pragma once

#include <map>
#include <optional>

#include "native/SpacesRuntime/model/FrameBox.h"
#include "native/SpacesRuntime/model/Window.h"
#include "native/SpacesRuntime/operations/LocalReviewedDesktopAdmission.h"

namespace vantoro {

// What the owner reviewed before a local desktop arrangement may run: the
// desktops and windows as they were shown, how many new desktops the review
// allows, and, when the review saw them, the frames the windows must still
// have. An arrangement given one touches nothing else.
struct ReviewedDesktopAdmission {
    LocalReviewedDesktopAdmission reviewed;
    std::optional<std::map<Window, FrameBox>> expectedFrames;
};

}  // namespace vantoro
