#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include "native/App/pairing/AccountBinding.h"
#include "native/App/shell/base/ShellTask.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::shell {

class MainWindow;
class PairingHost;
class SessionLifecycle;

// The pairing and connect flows with their own state: the pairing request
// from the setup-link field (one at a time), the connect card's phone link
// that hands it a setup link, the phone it linked, how the last request
// ended, why the last one the connect flow handed over failed, whether access
// comes back after it, and the tasks that pair, link a phone or read the
// saved pairing. The saved pairing and account binding are the whole
// application's: the flows read and replace them through the host. Their
// lines are drawn by the window. Main thread only.
class PairingApproval : public QObject {
public:
    // A pairing saved across a change of `session`'s access lifecycle does not turn access on.
    PairingApproval(PairingHost& host, const SessionLifecycle& session, MainWindow& window)
        : host_(host), session_(session), window_(window) {}

    // PairingApprovalPairing.cpp: the setup-link field's "Review pairing".
    void pair();
    // A pairing request runs from the press until it ends; one at a time.
    bool running() const { return running_; }
    // The last pairing saved a pairing; kept until the next one, or until
    // the connect flow hands over a new phone.
    bool lastApproved() const { return lastApproved_; }
    // 16 lower-case hex digits of the key's SHA-256, or "Unavailable".
    static std::string fingerprint(const std::string& browserKey);

    // The phone the connect flow linked just now, until the pairing it hands over ends.
    const std::optional<AccountBinding>& pendingBinding() const { return pendingBinding_; }
    // Holds the linked phone's binding for the pairing it hands over; the
    // last outcome no longer counts.
    void linkPhone(AccountBinding binding);

    // Access the owner had on comes back once a pairing of a new device ends.
    bool resumesAccess() const { return resumeAccess_; }
    void resumeAccessAfterward() { resumeAccess_ = true; }
    void keepAccessOff() { resumeAccess_ = false; }
    // True once, when access should come back now (no pairing runs); the request is then spent.
    bool takeAccessResume();

    // PairingApprovalConnect.cpp: starts the connect flow unless it runs or quitting has begun.
    void runConnect();
    // The connect flow's task, while it runs.
    const std::optional<platform::MainTask>& connectTask() const { return connectTask_; }
    void cancelConnect() const;

    // The retry of a saved pairing the keychain could not read at launch.
    const std::optional<platform::MainTask>& identityRetry() const { return identityRetry_; }
    void retryIdentity(platform::MainTask::Body body) { identityRetry_ = platform::MainTask::start(std::move(body)); }
    void cancelIdentityRetry() const;
    // The launch's request for the saved pairing's display details.
    void requestDetails(ShellTask::Body body) { deviceDetails_ = ShellTask::start(std::move(body)); }
    // That request, once the launch made it.
    const std::optional<ShellTask>& deviceDetails() const { return deviceDetails_; }

private:
    // How a pairing request ended: the device it saved, and the access lifecycle it began in.
    struct PairingOutcome {
        std::optional<std::string> savedDeviceID;
        int64_t lifecycle = 0;
    };
    // The binding a pairing is made under: the phone linked just now, else the saved one.
    std::optional<AccountBinding> bindingFor(const std::optional<AccountBinding>& saved) const;
    QCoro::Task<void> runPairing(std::string link, std::string website, AccountBinding binding);
    QCoro::Task<PairingOutcome> pairingSteps(std::string link, std::string website, AccountBinding binding);
    void finishPairing(const PairingOutcome& outcome);
    void dropLinkedPhone() { pendingBinding_.reset(); }

    // A body that ended at once leaves no task.
    void startConnect(platform::MainTask::Body body);
    QCoro::Task<void> connectLoop(platform::CancellationToken token);
    QCoro::Task<bool> connectOnce(platform::CancellationToken token);
    // The connect flow's own last step.
    void endConnect();

    PairingHost& host_;
    const SessionLifecycle& session_;
    MainWindow& window_;
    bool running_ = false;
    bool lastApproved_ = false;
    bool resumeAccess_ = false;
    std::optional<AccountBinding> pendingBinding_;
    // How the last pairing the connect flow handed over failed; shown beside
    // every new code of this connect task until one is scanned, accepted or refused.
    std::optional<QString> unscannedFailure_;
    std::optional<platform::MainTask> connectTask_;
    std::optional<platform::MainTask> identityRetry_;
    std::optional<ShellTask> deviceDetails_;
};

}  // namespace vantoro::shell
