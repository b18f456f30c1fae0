#include "native/App/shell/SharedApplication.h"

namespace vantoro::shell {

void SharedApplication::finishLaunching() {
    if (delegate_) delegate_->applicationDidFinishLaunching();
}

void SharedApplication::terminate() {
    if (terminated_) return;
    const TerminateReply reply = delegate_ ? delegate_->applicationShouldTerminate() : TerminateReply::now;
    switch (reply) {
        case TerminateReply::now: terminateNow(); break;
        case TerminateReply::cancel: break;
        case TerminateReply::later: awaitingReply_ = true; break;
    }
}

void SharedApplication::replyToApplicationShouldTerminate(bool shouldTerminate) {
    if (!awaitingReply_) return;
    awaitingReply_ = false;
    if (shouldTerminate) terminateNow();
}

void SharedApplication::terminateNow() {
    terminated_ = true;
    if (delegate_) delegate_->applicationWillTerminate();
    endEventLoop_();
}

}  // namespace vantoro::shell
