#pragma once

#include <chrono>
#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/pairing/HostConfiguration.h"
#include "native/App/shell/session/ShellServices.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::shell {

class BrowserOpener;
class SessionLifecycle;
class UpdateFlowHost;
class UpdateView;

// The application's updates: the checks of the website's policy (every 30
// minutes, on activation and on request), the policy they stored, the
// update texts, the banner, the prompts and the install of a verified
// update through the update helper. It owns the update state and tells the
// view what to show; it ends a forbidden session and awaits the stop through
// the session control it is handed.
// Main thread only.
class UpdateFlow : public QObject {
public:
    static constexpr const char* updateNotFinishedText = "Update did not finish. Your installed Vantoro is unchanged.";
    static constexpr const char* updateCheckFailedPrefix = "Could not check or install updates. ";
    static constexpr std::chrono::seconds updateCheckInterval{1800};
    static constexpr double activationCheckSpacing = 300;

    // `view` draws the Updates card's line and button and the banner.
    UpdateFlow(UpdateFlowHost& host, SessionLifecycle& session, UpdateView& view, BrowserOpener& browser);

    // A check now and then every 30 minutes and on activation, when the services schedule checks.
    void startChecks(ShellServices::UpdateChecks checks);
    // A check when the last one started by activation is more than 300 s old.
    void applicationDidBecomeActive();
    // Stores the policy, ends a session it forbids, and sets the update texts, the banner and the window.
    void applyPolicy(const MacUpdatePolicy& policy);
    // One check of the website's policy; failures end in the update status line.
    QCoro::Task<void> refresh(bool userInitiated);
    // The Updates card button and the banner's "Update now".
    void checkForUpdates();
    void updateNow();
    // Downloads, verifies and hands the update to the update helper; returns
    // once the installer runs and the quit is scheduled; otherwise throws the
    // failed step's error with the install state cleared. While another
    // install runs it returns at once, changing nothing.
    QCoro::Task<void> installVerified(HostConfiguration pairing, MacUpdatePolicy policy);

    // True when a stored policy's minimum is above the installed version, or either version does not parse.
    bool required() const;
    // The last policy the website gave; none until the first fetch.
    const std::optional<MacUpdatePolicy>& policy() const { return policy_; }
    bool installing() const { return installing_; }
    bool checking() const { return checking_; }
    // The task of the last update action of the window, while it runs.
    const std::optional<platform::MainTask>& task() const { return task_; }
    // The repeating check, while it runs.
    const std::optional<platform::MainTask>& checkTimer() const { return checkTimer_; }

private:
    // How one install attempt ended: the error it failed with, or none.
    struct InstallOutcome {
        std::exception_ptr failure;
    };
    void startCheck();
    void showOffer();
    bool offersNewerRelease() const;
    QCoro::Task<void> promptForUpdate(QUrl website, MacUpdatePolicy policy);
    QCoro::Task<void> runUpdateNow();
    QCoro::Task<InstallOutcome> attemptInstall(HostConfiguration pairing, MacUpdatePolicy policy);
    QCoro::Task<void> installSteps(HostConfiguration pairing, MacUpdatePolicy policy);
    void openDownloadPage(const QUrl& website);

    UpdateFlowHost& host_;
    SessionLifecycle& session_;
    UpdateView& view_;
    BrowserOpener& browser_;
    std::optional<MacUpdatePolicy> policy_;
    bool installing_ = false;
    // An "Update now" runs, its alert and retry included: one at a time.
    bool updatingNow_ = false;
    // An update check runs, with any prompt and install it leads to.
    bool checking_ = false;
    std::optional<platform::MainTask> checkTimer_;
    std::optional<platform::MainTask> task_;
};

}  // namespace vantoro::shell
