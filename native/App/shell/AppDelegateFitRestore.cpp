#include "native/App/canvas/PhysicalFitRestoreWait.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Trigger = PhysicalFitRestore::Trigger;

// The wait looks at the Mac this often.
constexpr std::chrono::milliseconds kPollPeriod{250};
// A wait for the owner's local input to stop tells the viewer after this long.
constexpr double kFitWaitNotice = 3;
constexpr const char* kLoginWindow = "com.apple.loginwindow";
constexpr int64_t kScheduledCode = 7020;
constexpr int64_t kRestoreCode = 7021;
constexpr int64_t kGaveUpCode = 7022;

PhysicalFitRestoreWait::Front front() {
    const auto app = platform::FrontmostApplication::current();
    return app && app->bundleIdentifier == kLoginWindow ? PhysicalFitRestoreWait::Front::loginWindow
                                                        : PhysicalFitRestoreWait::Front::otherApp;
}

}  // namespace

void AppDelegate::cancelFitRestore() { session_.cancelFitRestore(); }

void AppDelegate::awaitFitRestore(const nlohmann::json& resolved, const PhysicalFitRestore::FallbackReasons& reasons) {
    const auto trigger = canvas_.fitRestore().fallback(resolved, session_.activeSession(), reasons);
    if (trigger) scheduleFitRestore(*trigger, reasons.cancelledByLocalInput);
}

void AppDelegate::scheduleFitRestore(Trigger trigger, bool localInput) {
    cancelFitRestore();
    sessionCapture().noteDiagnosticEvent(kEvidenceStage, 0, static_cast<int64_t>(trigger), kScheduledCode);
    const FitRestoreTicket ticket{trigger, localInput, session_.operation(), session_.lifecycle(), session_.activeSession()};
    session_.startFitRestore([self = QPointer<AppDelegate>(this), ticket](platform::CancellationToken token) {
        return waitForFitRestore(self, ticket, token);
    });
}

bool AppDelegate::fitRestoreMayGoOn(const FitRestoreTicket& ticket) const {
    return state_.enabled && state_.phase == "connected" && session_.operation() == ticket.operation &&
           session_.lifecycle() == ticket.lifecycle && session_.activeSession() == ticket.session &&
           !screenLock_.snapshot().locked && !sessionCapture().holdsStopFailure() && !session_.sourceTransitionPending();
}

// Polls until the Mac is calm enough for the trigger, then restarts the
// capture on the saved request; a wait that no longer fits the session ends.
QCoro::Task<void> AppDelegate::waitForFitRestore(QPointer<AppDelegate> self, FitRestoreTicket ticket,
                                                 platform::CancellationToken token) {
    PhysicalFitRestoreWait wait(ticket.trigger, uptime());
    bool fitWaitSent = false;
    for (;;) {
        try {
            auto pause = platform::Clock::current().pause(kPollPeriod, token);
            co_await std::move(pause);
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (!self) co_return;
        AppDelegate& delegate = *self;
        auto& restore = delegate.canvas_.fitRestore();
        if (!delegate.fitRestoreMayGoOn(ticket)) {
            delegate.session_.fitRestoreDecided();
            // A locked screen keeps the restore for the unlock.
            if (!delegate.screenLock_.snapshot().locked) restore.cancelPending();
            co_return;
        }
        const auto decision = wait.observe(uptime(), delegate.sessionCapture().interactionEpoch(), front());
        if (decision == PhysicalFitRestoreWait::Decision::wait) {
            if (ticket.localInput && !fitWaitSent && uptime() - wait.startedAt >= kFitWaitNotice) {
                delegate.sendFitWait(true);
                fitWaitSent = true;
            }
            continue;
        }
        delegate.session_.fitRestoreDecided();
        const int64_t trigger = static_cast<int64_t>(ticket.trigger);
        if (decision == PhysicalFitRestoreWait::Decision::giveUp) {
            delegate.sessionCapture().noteDiagnosticEvent(kEvidenceStage, 0, trigger, kGaveUpCode);
            if (fitWaitSent) delegate.sendFitWait(false);
            restore.cancelPending();
            co_return;
        }
        auto request = restore.take(ticket.session);
        if (!request) co_return;
        delegate.sessionCapture().noteDiagnosticEvent(kEvidenceStage, 0, trigger, kRestoreCode);
        if (fitWaitSent) delegate.sendFitWait(false);
        delegate.input_.release(true);
        delegate.session_.startCapture(std::move(*request), PhysicalDisplayRecoveryPolicy::Session::continuing,
                                       SessionLifecycle::FitRestoring::yes);
        co_return;
    }
}

void AppDelegate::sendFitWait(bool waiting) {
    if (session_.activeSession().empty()) return;
    nlohmann::ordered_json message;
    message["type"] = "fit-wait";
    message["session"] = session_.activeSession();
    message["version"] = 1;
    message["waiting"] = waiting;
    sendAppMessage(message, TransportRecord::appMessage);
}

}  // namespace vantoro::shell
