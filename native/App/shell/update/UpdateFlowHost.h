#pragma once

#include <optional>
#include <string>

#include "native/App/shell/base/AppFacts.h"
#include "native/App/shell/base/ShellTask.h"
#include "native/App/shell/window/OwnerWindow.h"

namespace vantoro::shell {

// What the update flow asks of the application it updates: the pairing, the
// session it may end and the quit it leads to, none of which it owns.
// Main thread only.
class UpdateFlowHost : public virtual AppFacts, public virtual OwnerWindow {
public:
    virtual ~UpdateFlowHost() = default;

    // The website address typed in the window, for a Mac without a pairing.
    virtual std::string typedWebsite() const = 0;
    // The connected browser's label while a browser session is active.
    virtual std::optional<std::string> connectedBrowser() const = 0;
    // A stored policy forbids this version: the session ends, access stays on.
    virtual void endSessionForRequiredUpdate() = 0;
    // Access goes off before the installer runs; the capture stop and the
    // website notice it queued are asked for afterwards, one after the other.
    virtual void stopAccessForInstall() = 0;
    virtual std::optional<ShellTask> captureStopTask() const = 0;
    virtual std::optional<ShellTask> disabledNoticeTask() const = 0;
    // The installer runs: the attached sheet closes and the application quits in a later turn.
    virtual void quitForInstall() = 0;
};

}  // namespace vantoro::shell
