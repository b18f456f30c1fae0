#include <exception>

#include <QAbstractButton>
#include <QDialog>

#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/LoginItem.h"

namespace vantoro::shell {

void AppDelegate::quit() {
    closeAttachedSheet();
    application_.terminate();
}

void AppDelegate::closeAttachedSheet() {
    if (!mainWindow_.window()) return;
    for (auto* sheet : mainWindow_.window()->findChildren<QDialog*>()) {
        if (sheet->isVisible()) sheet->reject();
    }
}

TerminateReply AppDelegate::applicationShouldTerminate() {
    // A quit already under way decides; a second request starts nothing.
    if (state_.terminating) return TerminateReply::later;
    state_.terminating = true;
    stopAccessForLocalTransition();
    quitTask_ = ShellTask::start([this, capture = session_.captureTask()]() { return finishTermination(capture); });
    return TerminateReply::later;
}

QCoro::Task<void> AppDelegate::finishTermination(std::optional<ShellTask> capture) {
    if (capture) co_await capture->finished();
    if (auto notice = session_.disabledNotice()) co_await notice->finished();
    // A capture still holding its private display keeps its audio with it:
    // the display's own cleanup decides, so the audio check is not made.
    if (services_.capture->holdsPrivateDisplay()) {
        auto finished = remoteDiagnostics_->finish();
        co_await finished;
        application_.replyToApplicationShouldTerminate(true);
        co_return;
    }
    try {
        services_.localAudio->requireRestored();
    } catch (const std::exception&) {
        refuseTermination();
        co_return;
    }
    // The run's ended file is written, so the next launch reports no unexpected exit.
    auto finished = remoteDiagnostics_->finish();
    co_await finished;
    application_.replyToApplicationShouldTerminate(true);
}

void AppDelegate::refuseTermination() {
    state_.terminating = false;
    mainWindow_.showStatus(refusedQuitText);
    refreshUI();
    application_.replyToApplicationShouldTerminate(false);
}

void AppDelegate::applicationWillTerminate() {
    // A power assertion that cannot be released is gone with the process
    // anyway, whatever refused it; the termination must go on to end the
    // event loop.
    try {
        session_.idleSleep().end();
    } catch (const std::exception&) {
    }
    transport_.stop();
    services_.localAudio->retire();
    // The timers end with the process; the delegate lets them wind down as it goes.
    pairing_.cancelIdentityRetry();
    if (permissionTimer_) permissionTimer_->cancel();
}

void AppDelegate::loginItem(QAbstractButton& sender) {
    try {
        if (sender.isChecked()) {
            LoginItem::registerItem();
        } else {
            LoginItem::unregisterItem();
        }
    } catch (const LoginItemError&) {
        sender.setChecked(false);
        mainWindow_.showPairingFeedback(loginItemRefusedText);
    }
}

}  // namespace vantoro::shell
