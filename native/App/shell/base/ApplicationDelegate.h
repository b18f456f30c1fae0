#pragma once

namespace vantoro::shell {

// The delegate's answer to a request to terminate.
enum class TerminateReply { now, cancel, later };

// What the shared application asks of its delegate.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() = 0;
    // `later` means the delegate answers by
    // SharedApplication::replyToApplicationShouldTerminate.
    virtual TerminateReply applicationShouldTerminate() = 0;
    // The last clean-up before the process exits.
    virtual void applicationWillTerminate() = 0;
};

}  // namespace vantoro::shell
