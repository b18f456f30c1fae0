#include "native/App/access/ScreenLockMonitor.h"

namespace vantoro {

ScreenLockMonitor::ScreenLockMonitor()
    : snapshot_{platform::MachineNoticeObserver::sessionLocked(), platform::MachineNoticeObserver::displaysAsleep()} {}

void ScreenLockMonitor::start() {
    if (observer_) return;
    observer_ = std::make_unique<platform::MachineNoticeObserver>(
        [this](platform::MachineNotice notice, const std::optional<platform::FrontmostApplication>&) {
            ScreenLockSnapshot next = snapshot_;
            if (notice == platform::MachineNotice::screenIsLocked) {
                next.locked = true;
            } else if (notice == platform::MachineNotice::screenIsUnlocked) {
                next.locked = false;
            } else if (notice == platform::MachineNotice::screensDidSleep) {
                next.displayAsleep = true;
            } else if (notice == platform::MachineNotice::screensDidWake) {
                next.displayAsleep = false;
            }
            apply(next);
        });
}

void ScreenLockMonitor::apply(ScreenLockSnapshot next) {
    if (next == snapshot_) return;
    snapshot_ = next;
    if (onChange) onChange(snapshot_);
}

}  // namespace vantoro
