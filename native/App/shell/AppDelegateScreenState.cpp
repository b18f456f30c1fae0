#include <algorithm>

#include "native/App/access/ScreenLockJournal.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using nlohmann::ordered_json;

constexpr int64_t kLockStage = 5;
constexpr int64_t kLockBeganCode = 60;
constexpr int64_t kUnlockedCode = 61;
constexpr int64_t kAsleepCode = 62;
constexpr int64_t kAwakeCode = 63;
constexpr int64_t kForcedWakeCode = 64;
// The unlock's duration row is capped at one hour.
constexpr int64_t kLongestLockMs = 3'600'000;
constexpr double kActivationFocusHintDelay = 0.6;
// The accessibility switching's results: the primary attribute, then the fallback.
constexpr int64_t kSwitchPrimaryCode = 7111;
constexpr int64_t kSwitchFallbackCode = 7112;

}  // namespace

// The monitors follow the Mac's own screen for the whole life of the application.
void AppDelegate::startScreenMonitors() {
    screenLock_.onChange = [this](const ScreenLockSnapshot& snapshot) { screenStateChanged(snapshot); };
    frontApp_.onChange = [this](bool) {
        if (state_.enabled && state_.phase == "connected") sendFrontApp();
    };
    frontApp_.onActivation = [this](const std::optional<platform::FrontmostApplication>& app) {
        if (state_.enabled && state_.phase == "connected" && app && app->pid) appActivatedInSession(*app->pid);
    };
    screenLock_.start();
    frontApp_.start();
    // A lock found at launch begins the evidence of who ends it.
    if (screenLock_.snapshot().locked && !screenLockEvidence_.lockedAt) {
        screenLockEvidence_.locked(platform::Clock::current().uptimeSeconds());
    }
}

// An app the owner brings to the front mid-session gets its accessibility
// switched on, so its editable fields answer the focus hint that follows.
void AppDelegate::appActivatedInSession(int32_t pid) {
    input::ChromiumAccessibility::shared().enableInBackground(pid);
    sendFocusHint(kActivationFocusHintDelay);
}

// Each switching attempt's two Accessibility results reach the trail; the
// attempt runs on a worker under the switch's lock, so the rows are noted
// on the main thread.
void AppDelegate::noteAccessibilitySwitching() {
    input::ChromiumAccessibility::shared().setResultHandler([this](int32_t, int32_t primary, int32_t fallback) {
        QMetaObject::invokeMethod(
            this,
            [this, primary, fallback] {
                captureDiagnostics().noteDiagnosticEvent(kEvidenceStage, 0, -static_cast<int64_t>(primary), kSwitchPrimaryCode);
                captureDiagnostics().noteDiagnosticEvent(kEvidenceStage, 0, -static_cast<int64_t>(fallback), kSwitchFallbackCode);
            },
            Qt::QueuedConnection);
    });
}

void AppDelegate::screenStateChanged(const ScreenLockSnapshot& snapshot) {
    const double now = platform::Clock::current().uptimeSeconds();
    const bool connected = state_.enabled && state_.phase == "connected";
    const ScreenLockEvidence::FrameCounts frames = sessionCapture().frameCounts();
    const auto journal = ScreenLockJournal::directory();
    auto& capture = sessionCapture();
    if (snapshot.locked && !screenLockEvidence_.lockedAt) {
        screenLockEvidence_.locked(now, frames);
        ScreenLockJournal::append({{"event", "locked"}, {"connected", connected}, {"displayAsleep", snapshot.displayAsleep}},
                                  journal);
        capture.noteDiagnosticEvent(kLockStage, 0, connected ? 1 : 0, kLockBeganCode);
        if (connected) sendScreenState();
        holdFitRestoreForUnlock();
        return;
    }
    if (!snapshot.locked) {
        if (auto unlocked = screenLockEvidence_.unlocked(now, connected, frames)) {
            ScreenLockJournal::append(*unlocked, journal);
            const int64_t seconds = (*unlocked)["lockedSeconds"].get<int64_t>();
            capture.noteDiagnosticEvent(kLockStage, std::min(seconds * 1000, kLongestLockMs),
                                        (*unlocked)["source"] == "remote" ? 1 : 0, kUnlockedCode);
            if (connected) {
                sendScreenState();
                resumeFitRestoreAfterUnlock();
            }
            return;
        }
    }
    ScreenLockJournal::append(
        {{"event", "display"}, {"connected", connected}, {"displayAsleep", snapshot.displayAsleep}, {"locked", snapshot.locked}},
        journal);
    capture.noteDiagnosticEvent(kLockStage, 0, connected ? 1 : 0, snapshot.displayAsleep ? kAsleepCode : kAwakeCode);
    if (connected) sendScreenState();
    if (snapshot.locked) {
        holdFitRestoreForUnlock();
    } else if (connected) {
        resumeFitRestoreAfterUnlock();
    }
}

// A lock puts the physical fit restore back to wait for the unlock.
void AppDelegate::holdFitRestoreForUnlock() {
    canvas_.holdFitRestoreForUnlock();
    cancelFitRestore();
}

void AppDelegate::resumeFitRestoreAfterUnlock() {
    const auto& pending = canvas_.fitRestore().pending;
    if (session_.fitRestoreTask() || !pending || pending->session != session_.activeSession() ||
        pending->trigger != PhysicalFitRestore::Trigger::unlock) {
        return;
    }
    scheduleFitRestore(PhysicalFitRestore::Trigger::unlock, false);
}

void AppDelegate::wakeDisplayForRemoteSession(bool force) {
    const bool declared = remoteDisplayWake_.poke(force);
    if (declared && force) {
        sessionCapture().noteDiagnosticEvent(kLockStage, 0, screenLock_.snapshot().locked ? 1 : 0, kForcedWakeCode);
    }
}

void AppDelegate::sendScreenState() {
    if (session_.activeSession().empty()) return;
    ordered_json message = screenLock_.snapshot().message();
    message["session"] = session_.activeSession();
    sendAppMessage(message, TransportRecord::appMessage);
    sendFrontApp();
}

void AppDelegate::sendFrontApp() {
    if (session_.activeSession().empty()) return;
    ordered_json message;
    message["type"] = "front-app";
    message["version"] = 1;
    message["browser"] = frontApp_.browser();
    message["session"] = session_.activeSession();
    sendAppMessage(message, TransportRecord::appMessage);
}

}  // namespace vantoro::shell
