#pragma once

#include <optional>

#include "native/App/pairing/AccountBinding.h"
#include "native/App/shell/ShellTask.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::shell {

// The pairing and approval flows' own state: the running pairing request,
// the phone the connect flow linked for it, how the last one ended, whether
// access comes back after it, and the tasks that pair, link a phone or read
// the saved pairing. The saved pairing and account binding are the whole
// application's and stay with the delegate. Main thread only.
class PairingApproval {
public:
    // A pairing request runs from `begin()` to `finish()`; one at a time.
    bool running() const { return running_; }
    void begin() { running_ = true; }
    // Ends the running request: `saved` when it saved a pairing.
    void finish(bool saved);
    // The last pairing saved a pairing; kept until the next one, or until
    // the connect flow hands over a new phone.
    bool lastApproved() const { return lastApproved_; }

    // The binding a pairing is made under: the phone linked just now, else the saved one.
    std::optional<AccountBinding> bindingFor(const std::optional<AccountBinding>& saved) const;
    // The phone the connect flow linked just now, until the pairing it hands over ends.
    const std::optional<AccountBinding>& pendingBinding() const { return pendingBinding_; }
    // Holds the linked phone's binding for the pairing it hands over; the
    // last outcome no longer counts.
    void linkPhone(AccountBinding binding);
    void dropLinkedPhone() { pendingBinding_.reset(); }

    // Access the owner had on comes back once a pairing of a new device ends.
    bool resumesAccess() const { return resumeAccess_; }
    void resumeAccessAfterward() { resumeAccess_ = true; }
    void keepAccessOff() { resumeAccess_ = false; }
    // True once, when access should come back now (no pairing runs); the request is then spent.
    bool takeAccessResume();

    // The connect flow's task, while it runs.
    const std::optional<platform::MainTask>& connectTask() const { return connectTask_; }
    // Starts the connect flow unless it runs; a body that ended at once leaves no task.
    void startConnect(platform::MainTask::Body body);
    void cancelConnect() const;
    // The connect flow's own last step.
    void connectEnded() { connectTask_.reset(); }

    // The retry of a saved pairing the keychain could not read at launch.
    const std::optional<platform::MainTask>& identityRetry() const { return identityRetry_; }
    void retryIdentity(platform::MainTask::Body body) { identityRetry_ = platform::MainTask::start(std::move(body)); }
    void cancelIdentityRetry() const;
    // The launch's request for the saved pairing's display details.
    void requestDetails(ShellTask::Body body) { deviceDetails_ = ShellTask::start(std::move(body)); }
    // That request, once the launch made it.
    const std::optional<ShellTask>& deviceDetails() const { return deviceDetails_; }

private:
    bool running_ = false;
    bool lastApproved_ = false;
    bool resumeAccess_ = false;
    std::optional<AccountBinding> pendingBinding_;
    std::optional<platform::MainTask> connectTask_;
    std::optional<platform::MainTask> identityRetry_;
    std::optional<ShellTask> deviceDetails_;
};

}  // namespace vantoro::shell
