#pragma once

#include <memory>
#include <optional>

#include "native/App/capcut/CapCutPreDisplayBinding.h"
#include "native/App/capcut/CapCutPreDisplayExit.h"

namespace vantoro {

class CapCutFullscreenRefresh;

// The CapCut refresh a capture start made, from that start until a stop
// completes or observes its final restoration: the refresh itself, whether
// its recovery is restricted to an exit CapCut made before the display
// changed, and that exit while a stop may still observe it. Main thread only.
class CaptureCapCutRefresh {
public:
    const std::shared_ptr<CapCutFullscreenRefresh>& refresh() const { return refresh_; }
    bool recoveryRestricted() const { return recoveryRestricted_; }
    const std::optional<CapCutPreDisplayExit>& preDisplayExit() const { return preDisplayExit_; }

    // A start made `refresh`; with `exit`, a stop may observe the exit it
    // makes before the display changes. Replaces whatever was kept.
    void begin(std::shared_ptr<CapCutFullscreenRefresh> refresh, bool recoveryRestricted,
               std::optional<CapCutPreDisplayExit> exit);
    // The main display as the exit bound it; nothing without an exit.
    void bindExit(std::optional<CapCutPreDisplayBinding> binding);
    // The start proved the exit: no stop needs to observe it again.
    void exitProven();
    // A stop's input watch ended without keeping the exit for a later look.
    void forgetExit() { preDisplayExit_.reset(); }
    // Forgets the exit once its deadline passed by `now`; true when it did.
    bool forgetExpiredExit(double now);
    // The exit's held failure was published, so further looks do not publish it again.
    void noteExitFailureReported();
    // The cleanup completed or observed the final restoration: the refresh ends.
    void end();

private:
    std::shared_ptr<CapCutFullscreenRefresh> refresh_;
    bool recoveryRestricted_ = false;
    std::optional<CapCutPreDisplayExit> preDisplayExit_;
};

}  // namespace vantoro
