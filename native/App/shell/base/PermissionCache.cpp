#include "native/App/shell/base/PermissionCache.h"

#include "platform/mac/Accessibility.h"
#include "platform/screencapture/ScreenCaptureAccess.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

constexpr double kWatchedRereadSeconds = 2.0;
constexpr double kUnwatchedRereadSeconds = 60.0;

}  // namespace

PermissionCache::Permissions PermissionCache::read(Read read, Watch watch) {
    const double now = platform::Clock::current().uptimeSeconds();
    const double age = now - checkedAt_;
    if (read == Read::fresh || age >= (watch == Watch::watched ? kWatchedRereadSeconds : kUnwatchedRereadSeconds)) {
        cached_.screen = platform::ScreenCaptureAccess::preflight();
        cached_.control = platform::Accessibility::isProcessTrusted();
        checkedAt_ = now;
    }
    return cached_;
}

void PermissionCache::askForScreenOnce() {
    if (!screenRequested_) platform::ScreenCaptureAccess::request();
    screenRequested_ = true;
}

}  // namespace vantoro::shell
