#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/shell/session/SessionDisplayFacts.h"
#include "native/App/shell/session/SessionStart.h"
#include "platform/mac/FrontmostApplication.h"

namespace vantoro::shell {

// What a session's capture start asks of the application besides the
// session control's own host: the served session's canvas records, the
// viewer's input, clipboard and display messages, the connection phase and
// status line the window shows, the screen lock and the owner's app in
// front. The session control keeps the start's order; each call here is one
// step of it. Main thread only.
class CaptureStartHost {
public:
    // Whether a display status tells the viewer that the capture's layout changed.
    enum class LayoutChange { unchanged, changed };

    virtual ~CaptureStartHost() = default;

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
