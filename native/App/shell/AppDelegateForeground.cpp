#include "native/App/canvas/NativeCapCutCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/RunningApplication.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

// Seconds a hold may run beyond its holding time.
constexpr double kHoldGrace = 3;
constexpr auto kHoldPass = std::chrono::milliseconds(100);
// The Accessibility messaging time-out of the reclaim.
constexpr double kReclaimTimeout = 0.2;
constexpr int64_t kHeldInFrontCode = 7040;
constexpr int64_t kHeldLostCode = 7041;

bool compatibility(const std::optional<std::string>& bundle, const std::optional<std::string>& executable) {
    return NativeCapCutCanvasPlan::isCompatibilityApp(bundle, executable);
}

bool anyCompatibilityAppRuns() {
    for (const auto& app : platform::RunningApplication::all()) {
        if (compatibility(app.bundleIdentifier, app.executablePath)) return true;
    }
    return false;
}

bool inFront(int32_t pid) {
    const auto front = platform::FrontmostApplication::current();
    return front && front->pid == pid;
}

void reclaim(const platform::RunningApplication& app) {
    // Either call may be refused; the next pass looks again.
    const platform::AXUIElement element = platform::Accessibility::createApplication(app.pid);
    platform::Accessibility::setMessagingTimeout(element, kReclaimTimeout);
    platform::Accessibility::setAttributeValue(element, "AXFrontmost", true);
    app.activate();
}

}  // namespace

// While displays change, this application or a compatibility app may take
// the front; the owner's app is brought back until it has stayed in front
// for `holding` seconds. Another app in front means the owner chose it.
QCoro::Task<void> AppDelegate::holdForeground(std::optional<platform::FrontmostApplication> app, double holding,
                                              std::function<bool()> valid) {
    if (!app || !app->pid) co_return;
    const int32_t pid = *app->pid;
    const auto running = platform::RunningApplication::withPid(pid);
    if (!running || compatibility(running->bundleIdentifier, running->executablePath)) co_return;
    if (!anyCompatibilityAppRuns()) co_return;
    auto& clock = platform::Clock::current();
    const double start = clock.uptimeSeconds();
    double stableSince = start;
    bool reclaimed = false;
    // A hold nobody waits for may outlive the delegate.
    const QPointer<AppDelegate> alive(this);
    while (true) {
        const double now = clock.uptimeSeconds();
        if (!valid() || !platform::RunningApplication::withPid(pid) || now >= start + holding + kHoldGrace) break;
        const auto front = platform::FrontmostApplication::current();
        if (front && front->pid == pid) {
            if (reclaimed && returnToOwnerSpace()) {
                stableSince = now;
            } else if (now - stableSince >= holding) {
                break;
            }
        } else if (CaptureController::takesForeground(front)) {
            if (!returnToOwnerSpace()) reclaim(*running);
            reclaimed = true;
            stableSince = now;
        } else {
            break;
        }
        try {
            auto pass = clock.pause(kHoldPass);
            co_await std::move(pass);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (!alive) co_return;
    }
    if (reclaimed) sessionCapture().noteDiagnosticEvent(kEvidenceStage, 0, 0, inFront(pid) ? kHeldInFrontCode : kHeldLostCode);
}

}  // namespace vantoro::shell
