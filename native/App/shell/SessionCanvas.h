#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/canvas/CaptureCanvasTransitionGate.h"
#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/shell/SessionStart.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::shell {

// The canvas records of the served session: the viewer's viewport requests,
// the display request and canvas in force, the canvas gate, the fit restore
// a physical fallback left pending and the running canvas monitor. What
// spans sessions (the physical-only recovery after a failure, the owner's
// Space the cleanup returns to) stays with the delegate. Main thread only.
class SessionCanvas {
public:
    // How a session ended: a failed session's gate waits for the next start.
    enum class SessionEnd { failed, accessOff };

    // A signed session begins: the canvas gate starts afresh.
    void beginSession() { gate_.reset(); }
    // The session's requests and its monitor go; nothing of them reaches a later session.
    void endSession(SessionEnd end);

    // A capture starts for `prepared`: the pending fit restore and the
    // monitor of the capture before end, and the viewer's requests begin again.
    void beginCapture(const nlohmann::json& prepared);
    // The request the capture start resolved and had admitted.
    void adoptDisplayRequest(nlohmann::json resolved) { displayRequest_ = std::move(resolved); }
    // The stream runs: the display request in force follows what it started
    // with (the physical display, or another scale after a retry).
    void noteStarted(const nlohmann::json& resolved, const SessionStarted& started);
    // The canvas with policy key `key` is in force from `now` on.
    void noteCanvasApplied(std::string key, double now);
    // A capture start failed: no automatic transition is tried again this session.
    void noteStartFailed() { gate_.noteFailed(); }

    // The display request in force for the session.
    const nlohmann::json& displayRequest() const { return displayRequest_; }
    // The policy key of the canvas in force.
    const std::string& canvasKey() const { return canvasKey_; }
    const CaptureCanvasTransitionGate& gate() const { return gate_; }
    CaptureCanvasTransitionGate& gate() { return gate_; }
    // The gate wants no transition: nothing is offered, running or held.
    bool gateSettled() const { return !gate_.candidate && !gate_.inFlight && !gate_.held; }
    const CaptureViewportRequests& viewportRequests() const { return viewportRequests_; }
    CaptureViewportRequests& viewportRequests() { return viewportRequests_; }
    const PhysicalFitRestore& fitRestore() const { return fitRestore_; }
    PhysicalFitRestore& fitRestore() { return fitRestore_; }
    // A lock puts the pending restore back to wait for the unlock, with its attempts given back.
    void holdFitRestoreForUnlock();

    // The canvas monitor of the running capture, if one was started.
    const std::optional<platform::MainTask>& monitor() const { return monitor_; }
    void startMonitor(platform::MainTask::Body body);
    void cancelMonitor();
    // The monitor handed over to the capture it restarts, which brings its own.
    void releaseMonitor() { monitor_.reset(); }

private:
    CaptureCanvasTransitionGate gate_;
    CaptureViewportRequests viewportRequests_;
    PhysicalFitRestore fitRestore_;
    nlohmann::json displayRequest_ = nlohmann::json::object();
    std::string canvasKey_;
    std::optional<platform::MainTask> monitor_;
};

}  // namespace vantoro::shell
