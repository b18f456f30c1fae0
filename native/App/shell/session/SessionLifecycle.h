#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/App/access/SessionRecoveryGate.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/shell/base/ShellTask.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::shell {

class SessionHost;

// The session control's own state: the browser session served now, the
// counters every long task compares after a wait, the reconnect loop, the
// automatic recoveries after a system stop, the display preparation the
// viewer is told of, and the Start, Stop notice, capture, reconnect and fit
// restore tasks, and the reconnect loop itself, which reaches the rest of
// the application through its host. The access switch and the connection
// phase the window shows stay with the delegate. Main thread only.
class SessionLifecycle {
public:
    explicit SessionLifecycle(SessionHost& host) : host_(host) {}
    SessionLifecycle(const SessionLifecycle&) = delete;
    SessionLifecycle& operator=(const SessionLifecycle&) = delete;

    // The browser session served now; empty between sessions.
    const std::string& activeSession() const { return served_.session; }
    int64_t activeOfferUntil() const { return served_.offerUntil; }
    // A signed session begins; its applications preparation starts afresh.
    void beginSession(std::string session, int64_t offerUntil);
    // The session failed: it is closed on the website before the helper
    // listens again, and every task of the old operation is stale. Returns
    // the session that ended (empty when none was served).
    std::string failSession();
    // Access is turned on: a new lifecycle, its reconnect attempts counted afresh. Returns the lifecycle.
    int64_t beginAccess();
    // Access goes off on this Mac: the session ends and the operation and lifecycle move on.
    void endAccess();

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

    // At most two automatic recoveries within 600 seconds after the system
    // ended screen capture, and none unless `permitted`: true when this one
    // may recover, and it is counted.
    bool admitSystemStopRecovery(double now, const std::function<bool()>& permitted);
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
