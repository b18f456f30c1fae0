#pragma once

#include <functional>

#include "native/App/shell/base/ApplicationDelegate.h"

namespace vantoro::shell {

// The application's side of quitting: every request to terminate asks the
// delegate first, and a delegate that answers later decides with its reply.
// The event loop is ended through `endEventLoop`, so tests can watch it.
class SharedApplication {
public:
    explicit SharedApplication(std::function<void()> endEventLoop) : endEventLoop_(std::move(endEventLoop)) {}

    void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
    ApplicationDelegate* delegate() const { return delegate_; }

    // Calls the delegate's launch.
    void finishLaunching();
    // Asks the delegate; terminates at once on `now`, does nothing on
    // `cancel` and waits for the reply on `later`.
    void terminate();
    // The delegate's late answer: true terminates, false keeps running.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    bool hasTerminated() const { return terminated_; }

private:
    // The delegate's last clean-up, then the end of the event loop, whatever the clean-up throws.
    void terminateNow();
    void runWillTerminate();

    std::function<void()> endEventLoop_;
    ApplicationDelegate* delegate_ = nullptr;
    bool awaitingReply_ = false;
    bool terminated_ = false;
};

}  // namespace vantoro::shell
