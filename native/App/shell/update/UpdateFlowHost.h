#pragma once

#include <optional>
#include <string>

#include "native/App/shell/base/AppFacts.h"
#include "native/App/shell/base/ConnectionFacts.h"
#include "native/App/shell/window/OwnerWindow.h"

namespace vantoro::shell {

// What the update flow asks of the application it updates: the pairing, the
// window's typed website, and access going off and the quit it leads to,
// none of which it owns.
// Main thread only.
class UpdateFlowHost : public virtual AppFacts, public virtual ConnectionFacts, public virtual OwnerWindow {
public:
    virtual ~UpdateFlowHost() = default;

    // The website address typed in the window, for a Mac without a pairing.
    virtual std::string typedWebsite() const = 0;
    // Access goes off before the installer runs; the session control's
    // capture stop and website notice are awaited afterwards.
    virtual void stopAccessForInstall() = 0;
    // The installer runs: the attached sheet closes and the application quits in a later turn.
    virtual void quitForInstall() = 0;
};

}  // namespace vantoro::shell
