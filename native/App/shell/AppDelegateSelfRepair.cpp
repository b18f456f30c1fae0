// The self-repair at launch, the install identity check and the idle watchdog.

#include <chrono>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/repair/SelfRepair.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

constexpr std::chrono::seconds kSelfRepairInterval{2};

}  // namespace

std::optional<SelfRepair::Result> AppDelegate::repairAtLaunch() {
    if (!services_.selfRepair) return std::nullopt;
    // Read before the repair removes it.
    const bool relaunched = platform::UserDefaults::standard().doubleForKey(SelfRepair::relaunchKey).has_value();
    const auto outcome = services_.selfRepair->repairAtLaunch();
    // A relaunch whose repair could not clear the records would only find
    // them again and relaunch every half minute for ever.
    if (relaunched && SelfRepair::leftRecordsHeld(outcome)) selfRepairCheck_.keepRecordsHeld();
    const auto* result = std::get_if<SelfRepair::Result>(&outcome);
    return result ? std::optional(*result) : std::nullopt;
}

void AppDelegate::checkInstallIdentity() {
    auto defaults = platform::UserDefaults::standard();
    const auto bundle = platform::BundleInfo::mainURL();
    const auto marker = bundle ? InstallIdentity::marker(*bundle) : std::nullopt;
    const double now = static_cast<double>(platform::Clock::current().wallMilliseconds()) / 1000.0;
    const bool resume = InstallIdentity::check(marker, defaults, now);
    // The ordinary resume later in the launch turns access on from this choice.
    if (resume && state_.config) AccessIntentPreference::set(true, *state_.config, defaults);
}

void AppDelegate::reportSelfRepair(const std::optional<SelfRepair::Result>& result) {
    if (result) captureDiagnostics().recordSelfRepair(result->archived, result->displayRestored);
}

void AppDelegate::startSelfRepairTimer() {
    if (!services_.selfRepair) return;
    selfRepairTimer_ = platform::MainTask::start([this](platform::CancellationToken token) -> QCoro::Task<void> {
        while (true) {
            co_await platform::Clock::current().pause(kSelfRepairInterval, token);
            checkSelfRepair();
        }
    });
}

void AppDelegate::checkSelfRepair() {
    if (!services_.selfRepair) return;
    const std::string& phase = state_.phase;
    SelfRepairCheck::Observation seen;
    seen.busy = phase == "connecting" || phase == "connected" || phase == "reconnecting" || pairing_.running() ||
                updates_->installing() || desktops_->arranging() || state_.terminating;
    seen.stopFailure = sessionCapture().holdsStopFailure();
    seen.privateDisplay = services_.capture->holdsPrivateDisplay();
    seen.recordsHeld = [repair = services_.selfRepair] { return repair->recordsHeld(); };
    if (selfRepairCheck_.tick(seen) != SelfRepairCheck::Verdict::relaunch) return;
    setStatus(repairingText);
    refreshUI();
    services_.selfRepair->relaunch(state_.enabled);
}

}  // namespace vantoro::shell
