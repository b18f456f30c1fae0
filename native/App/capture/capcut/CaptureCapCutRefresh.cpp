#include "native/App/capture/capcut/CaptureCapCutRefresh.h"

#include "native/App/capcut/CapCutFullscreenRefresh.h"

namespace vantoro {

void CaptureCapCutRefresh::begin(std::shared_ptr<CapCutFullscreenRefresh> refresh, bool recoveryRestricted,
                                 std::optional<CapCutPreDisplayExit> exit) {
    refresh_ = std::move(refresh);
    recoveryRestricted_ = recoveryRestricted;
    preDisplayExit_ = std::move(exit);
}

void CaptureCapCutRefresh::bindExit(std::optional<CapCutPreDisplayBinding> binding) {
    if (preDisplayExit_) preDisplayExit_->binding = std::move(binding);
}

void CaptureCapCutRefresh::exitProven() {
    preDisplayExit_.reset();
    recoveryRestricted_ = false;
}

bool CaptureCapCutRefresh::forgetExpiredExit(double now) {
    if (!preDisplayExit_ || !preDisplayExit_->expired(now)) return false;
    preDisplayExit_.reset();
    return true;
}

void CaptureCapCutRefresh::noteExitFailureReported() {
    if (preDisplayExit_) preDisplayExit_->failureReported = true;
}

void CaptureCapCutRefresh::end() {
    refresh_.reset();
    recoveryRestricted_ = false;
}

}  // namespace vantoro
