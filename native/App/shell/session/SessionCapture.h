#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/access/SessionFailureReason.h"
#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/App/activelayout/SourceOverflowBaseline.h"
#include "native/App/capcut/CapCutRefreshWindow.h"
#include "native/App/shell/session/SessionDisplayFacts.h"
#include "native/App/shell/session/SessionStartControl.h"

namespace vantoro {
class Transport;
}

namespace vantoro::shell {

// What the capture tells the session's delegate, set once at launch; each
// holds the delegate weakly. Main thread.
struct SessionCaptureCallbacks {
    // The captured display is known.
    std::function<void(uint32_t display)> displayChanged;
    // Before and after the window layout of the captured display changes.
    std::function<void()> layoutWillChange;
    std::function<void()> layoutChanged;
    // Slides the display back to the owner's Space; true when it started or still runs.
    std::function<bool()> returnToOwnerSpace;
    // Local input or the time-out ended a park; a capture that never parks never calls it.
    std::function<void()> parkEnded;
};

// What the session control asks of the capture controller and of the
// session's desktop and display messages, beyond the full stop that quitting
// needs too (CaptureStop); a capture start's own calls are its `startControl()`.
// Main thread only.
class SessionCapture {
public:
    using StillValid = std::function<bool()>;

    virtual ~SessionCapture() = default;

    // The capture's video, audio and media fence go through `transport`.
    virtual void connectOutputs(Transport& transport) = 0;
    virtual void setCallbacks(SessionCaptureCallbacks callbacks) = 0;
    // The calls a session's capture start makes of the capture controller.
    virtual SessionStartControl& startControl() = 0;
    // Keeps the capture warm for a browser that may come back.
    virtual QCoro::Task<void> park(std::chrono::seconds seconds) = 0;
    // A park is in force.
    virtual bool parked() const { return false; }
    // Runs a "window-cycle" (answering its outcome's status word) or a
    // "workspace" input (answering nothing); throws with the owner's
    // sentence, or CancellationError when a workspace page waited for
    // another layout step until `stillValid` failed or `deadline` (uptime) passed.
    virtual QCoro::Task<std::optional<std::string>> desktopStep(nlohmann::json input, uint32_t display, StillValid stillValid,
                                                                double deadline) = 0;
    // Puts the windows the owner's gestures moved back in place (once the new stream runs).
    virtual QCoro::Task<void> reapplyGestureWindows() = 0;
    // The local-interaction counter of the window layout: raised by every local input.
    virtual uint64_t interactionEpoch() const = 0;
    // What the capture streams now.
    virtual SessionDisplayFacts displayFacts() const = 0;
    // One row of the capture's numeric trail.
    virtual void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) = 0;
    // The capture's complete and other frame counts, for the screen-lock journal.
    virtual std::pair<int64_t, int64_t> frameCounts() const = 0;

    // The canvas monitor's reads of the running capture.
    // The CapCut window the capture's refresh handles, with its operations; nothing without a refresh.
    virtual std::optional<CapCutRefreshWindow> capCutRefreshTarget() const = 0;
    // Judges a confirmed layout sample of the captured display, taken at the
    // interaction `epoch`, against the source overflow baseline, and keeps
    // both as the geometry report's evidence.
    virtual SourceOverflowBaseline::Decision judgeCanvasLayout(const ActiveCanvasLayout& layout, uint64_t epoch) = 0;
    // CapCut's main page back on its fill area when it drifted off it.
    virtual void refillCapCutMainPage() = 0;

    // Held cleanup: a stop whose cleanup could not be proven.
    virtual bool holdsStopFailure() const = 0;
    // Forgets a CapCut exit whose time to be observed has passed, ending the
    // input watch kept for it; a look at a held cleanup calls it first.
    virtual void expireOverdueCapCutExit() = 0;
    // Whether a CapCut cleanup released earlier can still be reconciled.
    virtual bool releasedCapCutCleanupReconcilable() const = 0;
    // Retires a native fullscreen display left behind; throws while one stays held.
    virtual QCoro::Task<void> reconcileRetiredNativeDisplay() = 0;
    // Throws while a fresh connection could not be served (held cleanup,
    // unqualified display); `requestsVirtualDisplay` false asks for none.
    virtual void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay) = 0;
    virtual void retainSessionFailure(SessionFailureReason reason) = 0;

    // The viewer's feedback.
    virtual void keyframe() = 0;
    virtual void resetFrameRates() = 0;
    virtual void setViewerRefresh(int64_t fps) = 0;
    virtual void setViewerFrameRate(int64_t fps) = 0;
    virtual void setNetworkBitrate(int64_t bps) = 0;
    virtual void setLocalPath(bool local) = 0;
    virtual void noteViewerReport(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded) = 0;
    virtual void noteUserInteraction() = 0;
    virtual int64_t workspaceCount() const = 0;
};

}  // namespace vantoro::shell
