#include "platform/mac/MachineNoticeObserver.h"

#include "platform/sim/SimulatedOperation.h"

namespace vantoro::platform {

MachineNoticeObserver::MachineNoticeObserver(Handler handler, std::chrono::milliseconds period)
    : handler_(std::move(handler)), locked_(sessionLocked()), asleep_(displaysAsleep()) {
    if (const auto front = FrontmostApplication::current()) frontPid_ = front->pid;
    timer_.setInterval(period);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

bool MachineNoticeObserver::sessionLocked() {
    const auto call = sim::SimulatedOperation::call("sessionScreenIsLocked");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    if (const auto* value = sim::SimulatedOperation::returned(*call)) return value->is_boolean() && value->get<bool>();
    return call->state->screenLocked;
}

bool MachineNoticeObserver::displaysAsleep() {
    const auto call = sim::SimulatedOperation::call("screensAsleep");
    if (!call || sim::SimulatedOperation::failed(*call)) return false;
    const auto* value = sim::SimulatedOperation::returned(*call);
    return value && value->is_boolean() && value->get<bool>();
}

void MachineNoticeObserver::poll() {
    const bool asleep = displaysAsleep();
    if (asleep != asleep_) {
        asleep_ = asleep;
        handler_(asleep ? MachineNotice::screensDidSleep : MachineNotice::screensDidWake, std::nullopt);
    }
    const bool locked = sessionLocked();
    if (locked != locked_) {
        locked_ = locked;
        handler_(locked ? MachineNotice::screenIsLocked : MachineNotice::screenIsUnlocked, std::nullopt);
    }
    // The login window in front of a locked screen is no activation of an app.
    if (locked) return;
    const auto front = FrontmostApplication::current();
    const std::optional<int32_t> pid = front ? front->pid : std::nullopt;
    if (!front || pid == frontPid_) return;
    frontPid_ = pid;
    handler_(MachineNotice::didActivateApplication, front);
}

}  // namespace vantoro::platform
