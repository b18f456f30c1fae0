#pragma once

#include <cstdint>
#include <functional>

namespace vantoro {

// The idle watchdog's counters: one tick every 2 seconds decides whether an
// idle application whose cleanup stays held relaunches. Main thread only.
class SelfRepairCheck {
public:
    enum class Verdict { wait, relaunch };

    // What one tick sees.
    struct Observation {
        // A session connects or runs, a pairing, an update install, a desktop
        // arrangement or the quit is under way.
        bool busy = false;
        // The capture stop coordinator holds a failure.
        bool stopFailure = false;
        // The capture still holds its private virtual display.
        bool privateDisplay = false;
        // The held record scan; run only when the two above do not decide.
        std::function<bool()> recordsHeld;
    };

    // A stop failure seen on two consecutive idle ticks, or something held on
    // three consecutive held checks (every fifth tick), relaunches.
    Verdict tick(const Observation& seen);

    // This process was started by a relaunch and its launch repair left the
    // held records where they were: a further relaunch would find them again
    // and loop, so from now on they only hold, like any hold.
    void keepRecordsHeld() { recordsRelaunch_ = false; }

    int64_t selfRepairTicks() const { return selfRepairTicks_; }
    int64_t failedStopChecks() const { return failedStopChecks_; }
    int64_t heldChecks() const { return heldChecks_; }

private:
    int64_t selfRepairTicks_ = 0;
    int64_t failedStopChecks_ = 0;
    int64_t heldChecks_ = 0;
    bool recordsRelaunch_ = true;
};

}  // namespace vantoro
