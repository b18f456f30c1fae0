#pragma once

#include <functional>
#include <memory>

#include "native/App/access/ScreenLockSnapshot.h"
#include "platform/mac/MachineNoticeObserver.h"

namespace vantoro {

// Follows the console's lock and the displays' sleep through the machine's
// notices and reports every change of its snapshot. Main thread only.
class ScreenLockMonitor {
public:
    // The snapshot starts from the console's lock flag and the displays now.
    ScreenLockMonitor();

    const ScreenLockSnapshot& snapshot() const { return snapshot_; }
    // Called with the new snapshot after every change.
    std::function<void(const ScreenLockSnapshot&)> onChange;

    // Installs the observer once; starting again does nothing.
    void start();
    bool started() const { return observer_ != nullptr; }

private:
    void apply(ScreenLockSnapshot next);

    ScreenLockSnapshot snapshot_;
    std::unique_ptr<platform::MachineNoticeObserver> observer_;
};

}  // namespace vantoro
