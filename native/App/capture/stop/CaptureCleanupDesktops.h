#pragma once

#include <functional>

#include <QCoro/QCoroTask>

#include "native/App/capture/input/LocalInputWatch.h"

namespace vantoro {

// The controller's own desktop operations the capture cleanup calls, kept
// behind callables so the cleanup does not depend on how they are built and
// tests can stand in for them. The controller fills them in; each must be set.
struct CaptureCleanupDesktops {
    // Gives back the windows and frames the capture's Spaces session moved
    // (one run, no historical recovery, a validity that always holds), leaving
    // its own status sentence; with nothing to restore it forgets the session.
    // Throws when a restore fails.
    std::function<QCoro::Task<void>()> restoreOwnedDesktops;
    // Removes the capture's local input monitors unless the desktop
    // inspection owns them.
    std::function<void()> dropInputMonitors;
    // Installs a fresh pair of local input monitors for the cleanup; the
    // claim holds nothing when a monitor is still installed.
    std::function<LocalInputWatch::Claim()> watchLocalInput;
};

}  // namespace vantoro
