#pragma once

#include <functional>
#include <string>

#include <QCoro/QCoroTask>

namespace vantoro::shell {

// What the shell asks of the capture controller.
class CaptureStop {
public:
    virtual ~CaptureStop() = default;
    // The full stop (nothing kept: no private display, no Spaces session, no
    // local mute, not a start transition); returns once its ordered cleanup
    // has run. Never throws: a cleanup that cannot be proven stays held by
    // the capture itself.
    virtual QCoro::Task<void> stopFully() = 0;
    // The capture still holds its private virtual display adapter.
    virtual bool holdsPrivateDisplay() const = 0;
    // Where the capture tells the owner that a stop left its cleanup held
    // (the window's status line). A capture that never holds never calls it.
    using CleanupNotice = std::function<void(const std::string& text)>;
    virtual void setCleanupNotice(CleanupNotice) {}
};

}  // namespace vantoro::shell
