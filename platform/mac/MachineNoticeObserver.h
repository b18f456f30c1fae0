#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>
#include <QTimer>

#include "platform/mac/FrontmostApplication.h"

namespace vantoro::platform {

// The notices the workspace and the distributed notification center post
// about the console and its apps.
enum class MachineNotice {
    // "com.apple.screenIsLocked"
    screenIsLocked,
    // "com.apple.screenIsUnlocked"
    screenIsUnlocked,
    // The workspace activated another application.
    didActivateApplication,
    // The workspace's screens went to sleep, or woke.
    screensDidSleep,
    screensDidWake,
};

// Delivers the machine's notices on the main thread. The simulated Mac
// lives in a state directory shared by several processes and has no channel
// to push through, so the observer reads the console's lock flag, whether
// the displays sleep and the frontmost application every `period` and posts
// a notice for each change it sees, as the system posts one for each change
// it makes.
class MachineNoticeObserver : public QObject {
public:
    using Handler = std::function<void(MachineNotice notice, const std::optional<FrontmostApplication>& app)>;

    static constexpr std::chrono::milliseconds defaultPeriod{250};

    // Starts observing at once; the state now is the baseline, no notice is posted for it.
    explicit MachineNoticeObserver(Handler handler, std::chrono::milliseconds period = defaultPeriod);

    // The console session's lock flag ("CGSSessionScreenIsLocked"); false when it cannot be read.
    static bool sessionLocked();
    // The displays sleep. The simulated Mac keeps no display power state: its
    // displays are awake unless a rule of "screensAsleep" answers true.
    static bool displaysAsleep();

private:
    void poll();

    Handler handler_;
    QTimer timer_;
    bool locked_ = false;
    bool asleep_ = false;
    std::optional<int32_t> frontPid_;
};

}  // namespace vantoro::platform
