#pragma once

#include <string>

#include "native/App/shell/session/NativeDesktops.h"
#include "native/App/shell/window/OwnerWindow.h"

namespace vantoro::shell {

// What the "Native desktops" card's actions ask of the application: whether
// access is off and stays so, the window their alert belongs to, and a
// refresh when they end. Main thread only.
class DesktopActionsHost : public virtual OwnerWindow {
public:
    virtual ~DesktopActionsHost() = default;

    // Access is off, and no pairing, update install or quit runs: a creation review may begin.
    virtual bool desktopReviewAllowed() const = 0;
    // True while access stays off and the session control has not moved on since this call.
    virtual NativeDesktops::StillValid accessStaysOff() const = 0;
};

}  // namespace vantoro::shell
