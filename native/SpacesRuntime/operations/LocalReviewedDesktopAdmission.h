#pragma once

#include <cstdint>
#include <set>

#include "native/SpacesRuntime/model/Snapshot.h"
#include "native/SpacesRuntime/model/Window.h"

namespace vantoro {

// A desktop plan the local user reviewed: the desktop and the windows it was
// reviewed on, and how many desktops the review allows allocation to create.
// An allocation under it admits only that desktop and those windows.
struct LocalReviewedDesktopAdmission {
    // The most new desktops one review may allow.
    static constexpr int64_t kMaxAuthorisedCreates = 24;

    Snapshot snapshot;
    std::set<Window> windows;
    int64_t authorisedCreates = 0;
};

}  // namespace vantoro
