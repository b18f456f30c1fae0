#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/access/SessionFailureReason.h"
#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/shell/base/AppFacts.h"
#include "native/App/shell/base/ShellTask.h"
#include "native/App/shell/session/LayoutChange.h"
#include "native/App/shell/session/SessionDisplayFacts.h"
#include "native/App/shell/session/SessionStarted.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro::shell {

// What the session control asks of the application: the pairing and access
// it serves, the update policy, the helper it starts, the window's access
// switch, connection phase and status line, and for a session's capture
// start the served session's canvas records, the viewer's messages, the
// media fence, the screen lock and the owner's app in front. The session
// control keeps the order of every flow; each call here is one step of it.
// The capture it reads from the services it is built with. Main thread only.
class SessionHost : public virtual AppFacts {
public:
    // Where the access switch is put: on (phase "checking") or off (phase "off").
    enum class Access { off, on };
    using LayoutChange = shell::LayoutChange;
    // Whether the capture's media pass to the viewer.
    enum class MediaFence { closed, open };

    virtual ~SessionHost() = default;

    // Access on and off, and the helper.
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

    // A session's end.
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

    // A session's capture start.
    // The Mac's screen is locked now.
    virtual bool screenLocked() const = 0;
    // Notes the Space current where the session's input goes; the cleanup after the session returns to it.
    virtual void recordOwnerSpace() = 0;
    // Holds later display requests on the physical display after a failed session; it spans sessions.
    virtual PhysicalDisplayRecoveryPolicy& displayRecovery() = 0;
    // The viewer's display requests of the current capture.
    virtual CaptureViewportRequests& viewportRequests() = 0;
    // The connection phase the window shows ("connecting", "connected", ...).
    virtual const std::string& phase() const = 0;
    // How the status line names the approved browsers.
    virtual std::string browserLabel() const = 0;
    // A capture starts for `prepared`: the canvas records begin again, the
    // media fence closes, the viewer's pointer mapping and clipboard copies
    // end and the viewer is told the display is being prepared.
    virtual void prepareViewer(const nlohmann::json& prepared) = 0;
    // The phase is "connecting", and the owner is told `text`.
    virtual void showConnecting(const std::string& text) = 0;
    // Opened right before each call of the capture's start, closed before each stop that prepares a retry.
    virtual void setMediaFence(MediaFence fence) = 0;
    // The start was admitted with `resolved`: it is the display request in force.
    virtual void adoptDisplayRequest(nlohmann::json resolved) = 0;
    // The start failed: the media fence closes and the canvas gate tries no
    // automatic transition again this session.
    virtual void noteStartFailed() = 0;
    // The stream runs: the display request in force follows what it started
    // with, and the viewer's pointer maps onto the picture `facts` describe.
    virtual void noteStreamStarted(const nlohmann::json& resolved, const SessionStarted& started,
                                   const SessionDisplayFacts& facts) = 0;
    // The phase is "connected": the viewer is sent the screen state, and the owner is told `text`.
    virtual void showConnected(const std::string& text) = 0;
    // The canvas the stream started with is the one in force from now on.
    virtual void noteCanvasApplied(const nlohmann::json& resolved, const SessionStarted& started,
                                   const SessionDisplayFacts& facts) = 0;
    // The viewer is told the display is ready, answering `request` (may be
    // empty); a pending source transition ends.
    virtual void answerDisplayRequest(const std::string& request, LayoutChange layout) = 0;
    // The connected viewer gets the Mac's copies and a canvas monitor, and the
    // focused field after `focusHintAfter` seconds.
    virtual void resumeViewer(double focusHintAfter) = 0;
    // The start fell back to the physical display for `reasons`: the canvas
    // `resolved` asked for is brought back at a calm moment, if the restore allows it.
    virtual void awaitFitRestore(const nlohmann::json& resolved, const PhysicalFitRestore::FallbackReasons& reasons) = 0;
    // Keeps `app` in front for `holding` seconds while the displays change, as long as `valid` says so.
    virtual QCoro::Task<void> holdForeground(std::optional<platform::FrontmostApplication> app, double holding,
                                             std::function<bool()> valid) = 0;
};

}  // namespace vantoro::shell
