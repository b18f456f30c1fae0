#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/canvas/CaptureCanvasTransitionGate.h"
#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/shell/canvas/CanvasLayoutSample.h"
#include "native/App/shell/canvas/CanvasMonitorHost.h"
#include "native/App/shell/canvas/CanvasMonitorRun.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/shell/session/SessionStarted.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::shell {

// The canvas records of the served session: the viewer's viewport requests,
// the display request and canvas in force, the canvas gate, the fit restore
// a physical fallback left pending and the canvas monitor with its run. What
// spans sessions (the physical-only recovery after a failure, the owner's
// Space the cleanup returns to) stays with the delegate. Main thread only.
class SessionCanvas {
public:
    // `session` is the delegate's session control, read for the session the monitor serves.
    SessionCanvas(CanvasMonitorHost& host, const SessionLifecycle& session) : host_(host), session_(session) {}
    SessionCanvas(const SessionCanvas&) = delete;
    SessionCanvas& operator=(const SessionCanvas&) = delete;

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
    const CaptureCanvasTransitionGate& gate() const { return gate_; }
    const CaptureViewportRequests& viewportRequests() const { return viewportRequests_; }
    CaptureViewportRequests& viewportRequests() { return viewportRequests_; }
    const PhysicalFitRestore& fitRestore() const { return fitRestore_; }
    PhysicalFitRestore& fitRestore() { return fitRestore_; }
    // A lock puts the pending restore back to wait for the unlock, with its attempts given back.
    void holdFitRestoreForUnlock();

    // SessionCanvasMonitor.cpp: while the capture streams the private
    // display in native-Spaces mode, every 0.5 s the app in front is sampled
    // and the capture restarted when it needs another canvas or a CapCut
    // refresh; a pending source transition is finished once the layout
    // settled. One monitor per capture start.
    const std::optional<platform::MainTask>& monitor() const { return monitor_; }
    // Replaces the running monitor; only a capture on the private display
    // with the windows on the Mac's own Spaces has a canvas to keep fitting.
    void startMonitor();
    void cancelMonitor();

private:
    // How a step of the monitor's tick ends: the next tick, the end of the
    // monitor, or (the foreground step) on to the layout sample.
    enum class Tick { next, end, proceed };
    static QCoro::Task<void> runMonitor(SessionCanvas* canvas, std::weak_ptr<bool> alive, CanvasMonitorRun run,
                                        platform::CancellationToken token);
    bool monitorMayGoOn(const CanvasMonitorRun& run) const;
    Tick foregroundTick(CanvasMonitorRun& run, const nlohmann::json& request);
    void noteCapCutLeftFront(CanvasMonitorRun& run);
    std::optional<CanvasLayoutSample> sampleLayout(CanvasMonitorRun& run, const nlohmann::json& request);
    Tick decideLayout(CanvasMonitorRun& run, const nlohmann::json& request, const CanvasLayoutSample& sample);
    Tick offerIntent(const nlohmann::json& request, const CanvasLayoutSample& sample,
                     const SourceOverflowBaseline::Decision& decision);
    // The gate wants no transition: nothing is offered, running or held.
    bool gateSettled() const { return !gate_.candidate && !gate_.inFlight && !gate_.held; }
    // A pending source transition ends once the canvas gate wants nothing more.
    void finishSettledTransition();
    // The restart replaces this monitor; the capture it starts brings its own.
    void restartCapture(const nlohmann::json& request, std::optional<CaptureCanvasIntent> intent);

    CanvasMonitorHost& host_;
    const SessionLifecycle& session_;
    CaptureCanvasTransitionGate gate_;
    CaptureViewportRequests viewportRequests_;
    PhysicalFitRestore fitRestore_;
    nlohmann::json displayRequest_ = nlohmann::json::object();
    // The policy key of the canvas in force.
    std::string canvasKey_;
    std::optional<platform::MainTask> monitor_;
    // Held weakly by the monitor's run, which may outlive this owner on the event loop.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantoro::shell
