#pragma once

#include <optional>
#include <string>

#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/access/SessionFailureReason.h"
#include "native/App/shell/base/AppFacts.h"
#include "native/App/shell/base/ShellTask.h"

namespace vantoro::shell {

// What the session control asks of the application: the pairing and access
// it serves, the update policy, the helper it starts, the window's access
// switch and phase, the viewer's remote control it ends and what the owner is
// told. The capture it reads from the services it is built with. Main thread only.
class SessionHost : public virtual AppFacts {
public:
    // Where the access switch is put: on (phase "checking") or off (phase "off").
    enum class Access { off, on };

    virtual ~SessionHost() = default;

    // The display the readiness check asks for: none after a capture failure.
    virtual std::optional<bool> readinessDisplayRequest() const = 0;
    // Stores the website's update policy; true, with the connection shown
    // unavailable until the update, when the policy requires one.
    virtual bool connectionHeldByUpdate(const MacUpdatePolicy& policy) = 0;
    // Stores the website's update policy; true when it requires an update.
    virtual bool updateRequiredBy(const MacUpdatePolicy& policy) = 0;
    // The connection is unavailable, for the reason `text` tells the owner; it counts as an outage.
    virtual void showUnavailable(const std::string& text) = 0;
    // The helper listens for the pairing's approved browsers, or stops listening.
    virtual void startListening(const HostConfiguration& pairing) = 0;
    virtual void stopListening() = 0;
    // The helper listens: the phase is "checking", and the owner is told `text`.
    virtual void showListening(const std::string& text) = 0;

    // A pairing flow or the quit runs: access is not turned on.
    virtual bool accessBlocked() const = 0;
    // Screen recording and keyboard/mouse control are both allowed.
    virtual bool permissionsGranted() const = 0;
    // The owner's last choice was Stop: no automatic recovery turns access back on.
    virtual bool ownerStopped() const = 0;
    // The window's access switch and phase follow the session control; access
    // going off ends the served session's canvas requests and its gate.
    virtual void switchAccess(Access access) = 0;
    // The session failed for `reason`: the phase is "unavailable", its canvas
    // requests end, and the display recovery and the outage report take note of why.
    virtual void noteSessionFailed(SessionFailureReason reason) = 0;
    // The viewer loses control of this Mac: its pointer mapping, clipboard
    // copies and held input end, and browser accessibility is restored.
    virtual void endRemoteControl() = 0;
    // The owner's app is kept in front once `cleanup` has ended, until a new browser session begins.
    virtual void holdOwnerAppAfter(std::optional<ShellTask> cleanup) = 0;
    // The status line says `text` and the window is brought in line.
    virtual void tellOwner(const std::string& text) = 0;
};

}  // namespace vantoro::shell
