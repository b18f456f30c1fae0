#include "native/App/shell/base/SharedApplication.h"

#include <cstdio>
#include <exception>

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
    runWillTerminate();
    endEventLoop_();
}

void SharedApplication::runWillTerminate() {
    if (!delegate_) return;
    // The last clean-up must not keep the process alive: an error in it is
    // reported and the event loop ends all the same.
    try {
        delegate_->applicationWillTerminate();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "VantoroMac: the last clean-up before quitting failed: %s\n", error.what());
    }
}

}  // namespace vantoro::shell
