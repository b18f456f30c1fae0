#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "native/App/access/AccessIdleSleepGuard.h"
#include "native/App/access/SessionRecoveryGate.h"
#include "native/App/canvas/CaptureCanvasIntent.h"
#include "native/App/canvas/PhysicalDisplayRecoveryPolicy.h"
#include "native/App/capture/start/CaptureDisplayResize.h"
#include "native/App/capture/start/CaptureInPlaceResize.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/shell/base/ShellTask.h"
#include "native/App/shell/session/AccessSwitch.h"
#include "native/App/shell/session/CaptureStartTiming.h"
#include "native/App/shell/session/SessionDisplayFacts.h"
#include "native/App/shell/session/SessionFailure.h"
#include "native/App/shell/session/SessionStarted.h"
#include "native/App/shell/session/ShellServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/MainTask.h"
#include "platform/types/Size.h"

namespace vantoro::shell {

class SessionHost;
class SessionStartControl;

// The session control with its own state: turning access on and off, a
// session's capture start, its failure and the reconnect loop, with the
// browser session served now, the counters every long task compares after a
// wait, the automatic recoveries after a system stop, the idle-sleep hold
// access keeps, the display preparation the viewer is told of, and the
// Start, Stop notice, capture, reconnect and fit restore tasks. A session's
// capture start runs here from its call to its end, retries and fallbacks
// included. It reaches the rest of the application through its host, and
// drives the capture, the audio and the diagnostics it is given; the access
// switch and the connection phase the window shows stay with the host.
// Main thread only.
class SessionLifecycle {
public:
    // `services` are read when used: their owner may fill them in after this construction.
    SessionLifecycle(SessionHost& host, const ShellServices& services) : host_(host), services_(services) {}
    SessionLifecycle(const SessionLifecycle&) = delete;
    SessionLifecycle& operator=(const SessionLifecycle&) = delete;

    // SessionLifecycleAccess.cpp: access goes on, unless it is on, blocked or
    // unpaired: the idle-sleep hold is taken, a new lifecycle begins and the
    // Start's checks run before the helper listens. Without both permissions
    // or the hold, access stays off and the owner is told why.
    void turnAccessOn(ConfirmRecentPairing confirm);
    // Access goes off on this Mac: the session and access state is dropped,
    // the idle-sleep hold released, the helper stopped, a full capture stop
    // queued behind the last capture task and the website told.
    void turnAccessOff();
    // The hold that keeps this Mac awake while access is on.
    const AccessIdleSleepGuard& idleSleep() const { return idleSleep_; }
    AccessIdleSleepGuard& idleSleep() { return idleSleep_; }

    // SessionLifecycleEnd.cpp: ends the browser session while access stays on,
    // unless access is off or `failure` names an operation or session that has
    // moved on; a system stop beyond the automatic recoveries turns access off.
    void failSession(const SessionFailure& failure);
    // A park ended by local input or its time: the capture stops fully
    // unless a new browser session took it over meanwhile.
    void stopAfterPark();

    // SessionLifecycleCaptureStart.cpp: the one entry to a session's capture
    // start. The call resets the session's per-start state; its task waits
    // for the previous start, runs the start with its retries and fallbacks,
    // and ends without effect once the operation it began moved on.
    // Whether a start brings back the fit of a capture that fell back to the physical display.
    enum class FitRestoring { no, yes };
    void startCapture(nlohmann::json display, PhysicalDisplayRecoveryPolicy::Session session,
                      FitRestoring fitRestoring = FitRestoring::no, std::optional<CaptureCanvasIntent> intent = std::nullopt);

    // The browser session served now; empty between sessions.
    const std::string& activeSession() const { return served_.session; }
    int64_t activeOfferUntil() const { return served_.offerUntil; }
    // A signed session begins; its applications preparation starts afresh.
    void beginSession(std::string session, int64_t offerUntil);

    // Raised when a capture starts for a session, a session fails and access goes off.
    int64_t operation() const { return operation_; }
    // A capture start for the session; returns its operation.
    int64_t beginOperation() { return ++operation_; }
    // Raised when access is turned on and when it is turned off.
    int64_t lifecycle() const { return lifecycle_; }

    // The viewer asked to end the active session: its end is not a park.
    void noteExplicitDisconnect() { explicitDisconnectSession_ = served_.session; }
    bool explicitlyDisconnected(const std::string& session) const { return session == explicitDisconnectSession_; }

    // The reconnect loop's attempt count and the serial that makes older attempts stale.
    const SessionRecoveryGate& recoveryGate() const { return recoveryGate_; }
    void clearRecoveryAttempts() { recoveryGate_.reset(); }
    SessionRecoveryGate::Ticket nextRecoveryTicket() { return recoveryGate_.nextTicket(lifecycle_, operation_); }
    bool recoveryAdmits(const SessionRecoveryGate::Ticket& ticket) const {
        return recoveryGate_.admits(ticket, lifecycle_, operation_);
    }
    // The last ended session, closed on the website before the helper listens again.
    const std::string& sessionToRevoke() const { return sessionToRevoke_; }
    // The website closed `revoked`; a session that failed meanwhile stays to be closed.
    void sessionRevoked(const std::string& revoked);
    // The current reconnect attempt, until the next one replaces it.
    const std::optional<platform::MainTask>& recoveryTask() const { return recoveryTask_; }
    // SessionLifecycleReconnect.cpp: schedules the next attempt to have the
    // helper listen again, after `after` (the capture cleanup) has ended.
    void restartListener(std::optional<ShellTask> after);
    void cancelRecovery() const;
    // Access went off: no attempt runs or is counted.
    void endRecovery();

    // Uptimes of the recent automatic recoveries.
    const std::vector<double>& systemStopRestarts() const { return systemStopRestarts_; }

    // While a capture source changes, only resize and release inputs pass.
    bool sourceTransitionPending() const { return served_.transitionPending; }
    const std::string& displayPreparationID() const { return served_.preparationID; }
    // A source transition of the active session begins under a new
    // identifier; false, with nothing changed, without a session.
    bool beginDisplayPreparation();
    void finishDisplayPreparation() { served_.transitionPending = false; }
    double applicationsPreparationUntil() const { return applicationsPreparationUntil_; }
    const std::string& applicationsPreparedRequestId() const { return applicationsPreparedRequestId_; }
    void dropApplicationsPreparation();

    // The last notice of a capture stop whose cleanup stayed held.
    const std::string& heldCleanupNotice() const { return heldCleanupNotice_; }
    void noteHeldCleanup(std::string notice) { heldCleanupNotice_ = std::move(notice); }

    // The last Start's checks before the listener starts.
    const std::optional<ShellTask>& accessIntent() const { return accessIntent_; }
    void replaceAccessIntent(ShellTask task) { accessIntent_ = std::move(task); }
    // The last notice of a Stop to the website; the next one, a Start and quitting wait for it.
    const std::optional<ShellTask>& disabledNotice() const { return disabledNotice_; }
    void replaceDisabledNotice(ShellTask task) { disabledNotice_ = std::move(task); }

    // The last capture start or stop; the next one waits for it.
    const std::optional<ShellTask>& captureTask() const { return captureTask_; }
    void replaceCaptureTask(ShellTask task) { captureTask_ = std::move(task); }

    // The running fit restore wait; it clears itself when it decides.
    const std::optional<platform::MainTask>& fitRestoreTask() const { return fitRestoreTask_; }
    void startFitRestore(platform::MainTask::Body body) { fitRestoreTask_ = platform::MainTask::start(std::move(body)); }
    void cancelFitRestore();
    void fitRestoreDecided() { fitRestoreTask_.reset(); }

private:
    // The session failed: it is closed on the website before the helper
    // listens again, and every task of the old operation is stale. Returns
    // the session that ended (empty when none was served).
    std::string closeFailedSession();
    // Access is turned on: a new lifecycle, its reconnect attempts counted afresh. Returns the lifecycle.
    int64_t beginAccess();
    // Access goes off on this Mac: the session ends and the operation and lifecycle move on.
    void endAccess();
    // Every step after a wait asks whether this is still the current Start;
    // a Stop or a newer Start in between ends it without a word.
    QCoro::Task<void> runAccessIntent(std::weak_ptr<bool> alive, int64_t lifecycle, std::optional<ShellTask> capture,
                                      HostConfiguration pairing, ConfirmRecentPairing confirm);
    // Tells the website of a Stop when it can, after the notice before it.
    void noticeDisabled(const HostConfiguration& pairing);
    // At most two automatic recoveries within 600 seconds after the system
    // ended screen capture, and none unless `permitted`: true when this one
    // may recover, and it is counted.
    bool admitSystemStopRecovery(double now, const std::function<bool()>& permitted);
    // A lost permission or the owner's Stop allows no automatic recovery.
    bool recoverAfterSystemStop();
    // The per-session requests and waits that no later session may inherit.
    void dropSessionRequests();
    // Queues the failed session's capture cleanup: a park, or a full stop.
    void queueFailureCleanup(SessionFailureReason reason, bool park);
    // The display the readiness check asks for: no virtual display while a
    // failure holds the session to the original display, else either.
    std::optional<bool> readinessDisplayRequest() const;

    // What one capture start carries from its call into its task.
    struct CaptureStartTicket {
        int64_t operation = 0;
        PhysicalDisplayRecoveryPolicy::Session session = PhysicalDisplayRecoveryPolicy::Session::continuing;
        FitRestoring fitRestoring = FitRestoring::no;
        nlohmann::json prepared;
        nlohmann::json given;
        std::optional<platform::FrontmostApplication> frontApp;
        bool startedLocked = false;
        // The canvas the canvas monitor asked for; none for every other caller.
        std::optional<CaptureCanvasIntent> intent;
    };
    // What a start belongs to: its operation, and the lifecycle and served session when its task began.
    struct StartValidity {
        int64_t operation = 0;
        int64_t lifecycle = 0;
        std::string session;
        int64_t offerUntil = 0;
    };
    // What the start task decided and found, once the previous start ended.
    struct CaptureStartRun {
        CaptureStartTicket ticket;
        CaptureStartTiming timing;
        bool fresh = false;
        CaptureInPlaceResize::Occasion occasion;
        // What the readiness check before the start is asked for.
        std::optional<bool> readinessRequestsVirtual;
        // The physical display's recovery allows only the original display: no minimum size applies.
        bool originalOnly = false;
        // The request to stream, resolved by the recovery policy.
        nlohmann::json resolved;
        // How the running capture changes: in place, until that fails, or by a full restart.
        CaptureDisplayResize resize = CaptureDisplayResize::restart;
        StartValidity validity;
    };
    // Access is on and `operation` is still the current one.
    bool operationValid(int64_t operation) const;
    // The start's operation, lifecycle and served session are still current.
    bool stillValid(const StartValidity& validity) const;
    bool stillValid(const CaptureStartRun& run) const { return stillValid(run.validity); }
    std::function<bool()> stillValidTest(const CaptureStartRun& run) const;
    // Throws a cancellation once the start is no longer still valid.
    void requireStillValid(const CaptureStartRun& run) const;
    // The calls a session's capture start makes of the capture controller.
    SessionStartControl& startControl() const;
    QCoro::Task<void> runCaptureStart(CaptureStartTicket ticket, CaptureStartTiming timing);
    CaptureStartRun beginRun(CaptureStartTicket ticket, CaptureStartTiming timing) const;
    QCoro::Task<SessionStarted> startStream(CaptureStartRun& run);
    QCoro::Task<void> stopBeforeStart(const CaptureStartRun& run, const CaptureInPlaceResize& plan);
    void admit(const CaptureStartRun& run);
    QCoro::Task<std::optional<platform::Size>> minimumLogicalSize(CaptureStartRun& run);
    bool physicalFirst(const CaptureStartRun& run) const;
    QCoro::Task<SessionStarted> startRequested(CaptureStartRun& run, std::optional<platform::Size> minimum);
    QCoro::Task<nlohmann::json> startWithRetries(CaptureStartRun& run, std::optional<platform::Size> minimum);
    QCoro::Task<SessionStarted> fallBackToPhysical(const CaptureStartRun& run, std::exception_ptr failure);
    QCoro::Task<void> callStart(const CaptureStartRun& run, nlohmann::json request, std::optional<platform::Size> minimum,
                                bool yieldToLocalInput, CaptureDisplayResize resize = CaptureDisplayResize::restart);
    QCoro::Task<void> stopForRetry();
    void retainFirstFailure(const std::exception_ptr& failure);
    void captureStartFailed(const CaptureStartRun& run, const std::exception_ptr& failure);
    QCoro::Task<void> captureStarted(CaptureStartRun run, SessionStarted started);
    std::string startedStatus(const SessionStarted& started, const SessionDisplayFacts& facts) const;
    void startDeferredOrientation(int64_t operation);

    // Cancels the attempt running and starts the next.
    void startRecovery(platform::MainTask::Body body);
    bool ticketValid(const SessionRecoveryGate::Ticket& ticket, const HostConfiguration& pairing,
                     const platform::CancellationToken& token) const;
    QCoro::Task<void> reconnect(SessionRecoveryGate::Ticket ticket, std::optional<ShellTask> after, HostConfiguration pairing,
                                platform::CancellationToken token);
    QCoro::Task<void> reconnectAttempt(const SessionRecoveryGate::Ticket& ticket, const HostConfiguration& pairing,
                                       const platform::CancellationToken& token);
    void reconnectFailed(const SessionRecoveryGate::Ticket& ticket, const HostConfiguration& pairing,
                         const platform::CancellationToken& token, std::exception_ptr failure);
    QCoro::Task<void> restoreWait(SessionRecoveryGate::Ticket ticket, HostConfiguration pairing,
                                  platform::CancellationToken token);

    // What belongs to the browser session served now; it ends with the session, all at once.
    struct ServedSession {
        std::string session;
        int64_t offerUntil = 0;
        bool transitionPending = false;
        std::string preparationID;
    };
    // The served session ends: the failure and the local stop end it the same way.
    void endServedSession() { served_ = ServedSession{}; }

    SessionHost& host_;
    const ShellServices& services_;
    // Held by this object's tasks that nothing waits for: once it expired they touch nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    AccessIdleSleepGuard idleSleep_;
    ServedSession served_;
    int64_t operation_ = 0;
    int64_t lifecycle_ = 0;
    std::string explicitDisconnectSession_;
    SessionRecoveryGate recoveryGate_;
    std::string sessionToRevoke_;
    std::vector<double> systemStopRestarts_;
    double applicationsPreparationUntil_ = 0;
    std::string applicationsPreparedRequestId_;
    std::string heldCleanupNotice_;
    std::optional<ShellTask> accessIntent_;
    std::optional<ShellTask> disabledNotice_;
    std::optional<ShellTask> captureTask_;
    std::optional<platform::MainTask> recoveryTask_;
    std::optional<platform::MainTask> fitRestoreTask_;
};

}  // namespace vantoro::shell
