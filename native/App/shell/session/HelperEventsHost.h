#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/shell/base/AppFacts.h"
#include "native/App/shell/base/ConnectionFacts.h"
#include "native/App/shell/session/ViewerInputHost.h"
#include "native/App/shell/window/OwnerWindow.h"

namespace vantoro::shell {

// What the helper's events ask of the application besides what the viewer's
// input asks and the session parts they are handed: the update policy, the
// pairing's display details, the viewer's screen messages and the display
// wake, the way back to the owner's Space, the canvas gate and the remote
// diagnostics, none of which the events own. Main thread only.
class HelperEventsHost : public ViewerInputHost,
                         public virtual AppFacts,
                         public virtual ConnectionFacts,
                         public virtual OwnerWindow {
public:
    virtual ~HelperEventsHost() = default;

    // A stored update policy requires an update before a browser may connect.
    virtual bool requiredUpdate() const = 0;
    // Takes the website's display details of the pairing, saved when one changed.
    virtual void updateMetadata(const nlohmann::ordered_json& host) = 0;
    // The viewer is sent the Mac's screen state.
    virtual void sendScreenState() = 0;
    // Wakes the Mac's displays for the remote user; a forced wake is noted in the trail.
    virtual void wakeDisplayForRemoteSession(bool force) = 0;
    // True while the display is sliding back to the Space that was current at the capture start.
    virtual bool returnToOwnerSpace() = 0;
    // A new browser session: the canvas gate tries automatic transitions again.
    virtual void beginCanvasSession() = 0;
    virtual void enqueueRemoteDiagnostic(const RemoteDiagnosticIncident& incident) = 0;
};

}  // namespace vantoro::shell
