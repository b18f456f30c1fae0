#include "native/App/capcut/CapCutFullscreenRefresh.h"

#include <stdexcept>
#include <utility>

#include "native/App/layout/WindowLayoutPlan.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {
namespace {

using Case = CapCutRefreshFailure::Case;

// A state counts once this many reads in a row agree.
constexpr int64_t kMatchingReads = 6;
// Reads a settled state may take to become readable.
constexpr int64_t kSettleReads = 20;
// Empty reads in a row after which the window counts as gone.
constexpr int64_t kGoneReads = 11;
// Pauses between the two writes of the fill rectangle.
constexpr int kFillPauses = 6;
// Reads the window has to settle out of full screen after the display changed.
constexpr int64_t kWindowedSettleReads = 80;

void requireValid(const CapCutFullscreenRefresh::Valid& valid) {
    if (!valid()) throw platform::CancellationError();
}

}  // namespace

const char* CapCutFullscreenRefresh::name(Action action) {
    switch (action) {
        case Action::exit: return "exit";
        case Action::enter: return "enter";
        case Action::leave: return "leave";
        case Action::restoreFullscreen: return "restore-fullscreen";
    }
    return "";
}

CapCutFullscreenRefresh::CapCutFullscreenRefresh(Target target, Record record)
    : target_(std::move(target)), record_(std::move(record)) {}

CapCutWindowState CapCutFullscreenRefresh::readOrChanged() const {
    const auto state = target_.read();
    if (!state) throw CapCutRefreshFailure(Case::changed);
    return *state;
}

void CapCutFullscreenRefresh::requireActionable(const Valid& valid) const {
    if (uncertain_ || finished_ || !valid()) throw CapCutRefreshFailure(Case::held);
}

void CapCutFullscreenRefresh::noteOwnerNavigated(bool fullscreen) {
    ownerChanged_ = true;
    record_("owner-navigated", fullscreen);
}

void CapCutFullscreenRefresh::complete() {
    const CapCutWindowState state = readOrChanged();
    record_("complete", state.fullscreen);
    finished_ = true;
}

QCoro::Task<CapCutWindowState> CapCutFullscreenRefresh::settledCurrent(Valid valid, Pause pause) {
    for (int64_t read = 0; read < kSettleReads; ++read) {
        requireValid(valid);
        if (const auto state = target_.read()) co_return *state;
        if (!target_.identityAlive()) throw CapCutRefreshFailure(Case::changed);
        auto waiting = pause();
        co_await std::move(waiting);
    }
    throw CapCutRefreshFailure(Case::changed);
}

QCoro::Task<void> CapCutFullscreenRefresh::arm(Action action, bool desired, bool settled, int64_t attempts, Valid valid,
                                               Pause pause) {
    if (!valid()) throw CapCutRefreshFailure(Case::changed);
    if (action == Action::exit || action == Action::enter) {
        if (target_.foregroundSelected() != true) throw CapCutRefreshFailure(Case::changed);
    } else {
        if (ownerChanged_) co_return;
        const auto front = target_.foregroundSelected();
        if (!front) throw CapCutRefreshFailure(Case::changed);
        if (!*front || target_.ownerNavigatedAway()) {
            noteOwnerNavigated(settled);
            co_return;
        }
    }
    if (settled == desired) co_return;
    record_(std::string(name(action)) + "-armed", desired);
    uncertain_ = true;
    pending_ = Pending{desired, action};
    lastDispatchSucceeded_ = target_.setFullscreen(desired);
    auto proving = reconcilePending(attempts, std::move(valid), std::move(pause));
    co_await std::move(proving);
}

QCoro::Task<void> CapCutFullscreenRefresh::reconcilePending(int64_t attempts, Valid valid, Pause pause) {
    if (!pending_ && !pendingFrame_) {
        if (!uncertain_) co_return;
        throw CapCutRefreshFailure(Case::held);
    }
    if (attempts < 0) throw std::invalid_argument("a proof budget is never negative");
    if (attempts == 0) throw CapCutRefreshFailure(Case::held);
    if (pendingFrame_) {
        auto proving = reconcileFrame(attempts, std::move(valid), std::move(pause));
        co_await std::move(proving);
    } else {
        auto proving = reconcileAction(attempts, std::move(valid), std::move(pause));
        co_await std::move(proving);
    }
}

QCoro::Task<void> CapCutFullscreenRefresh::reconcileFrame(int64_t attempts, Valid valid, Pause pause) {
    int64_t streak = 0;
    for (int64_t read = 0; read < attempts; ++read) {
        requireValid(valid);
        const auto state = target_.read();
        const bool matches = state && !state->fullscreen && WindowLayoutPlan::same(state->frame, *pendingFrame_);
        if (matches && streak >= kMatchingReads - 1) {
            record_("restore-frame-observed", false);
            pendingFrame_.reset();
            frameRestored_ = true;
            uncertain_ = false;
            co_return;
        }
        streak = matches ? streak + 1 : 0;
        if (!target_.identityAlive() && !target_.read()) throw CapCutRefreshFailure(Case::changed);
        auto waiting = pause();
        co_await std::move(waiting);
    }
    throw CapCutRefreshFailure(Case::held);
}

QCoro::Task<void> CapCutFullscreenRefresh::reconcileAction(int64_t attempts, Valid valid, Pause pause) {
    const Pending awaited = *pending_;
    int64_t streak = 0;
    // The frame of the last read that returned a value, while the read
    // before this one returned one.
    std::optional<platform::Rect> previous;
    bool previousRead = false;
    for (int64_t read = 0; read < attempts; ++read) {
        requireValid(valid);
        const auto state = target_.read();
        if (!state) {
            if (!target_.identityAlive()) throw CapCutRefreshFailure(Case::changed);
            previousRead = false;
        } else {
            const bool matches = state->fullscreen == awaited.desired && target_.presentationReady(awaited.desired) && previous &&
                                 WindowLayoutPlan::same(state->frame, *previous);
            if (previousRead && matches && streak >= kMatchingReads - 1) {
                record_(std::string(name(awaited.action)) + "-observed", awaited.desired);
                if (awaited.action == Action::enter) entered_ = true;
                if (awaited.action == Action::leave) leftByUs_ = true;
                pending_.reset();
                uncertain_ = false;
                co_return;
            }
            // After an empty read a matching read starts a new streak.
            streak = !matches ? 0 : previousRead ? streak + 1 : 1;
            previous = state->frame;
            previousRead = true;
        }
        auto waiting = pause();
        co_await std::move(waiting);
    }
    throw CapCutRefreshFailure(Case::held);
}

QCoro::Task<void> CapCutFullscreenRefresh::prepare(Valid valid, Pause pause) {
    if (!valid() || target_.foregroundSelected() != true) throw CapCutRefreshFailure(Case::changed);
    record_("prepared", target_.originalFullscreen());
    if (!target_.originalFullscreen()) co_return;
    requireActionable(valid);
    auto settling = settledCurrent(valid, pause);
    const CapCutWindowState settled = co_await std::move(settling);
    auto exiting = arm(Action::exit, false, settled.fullscreen, kExitAttempts, std::move(valid), std::move(pause));
    co_await std::move(exiting);
}

bool CapCutFullscreenRefresh::fillsInstead(const std::optional<platform::Rect>& fill) const {
    if (!mainPage_ || !fill) return false;
    return !readOrChanged().fullscreen;
}

QCoro::Task<void> CapCutFullscreenRefresh::awaitWindowed(Valid valid, Pause pause) {
    int64_t streak = 0;
    std::optional<CapCutWindowState> previous;
    for (int64_t read = 0; read < kWindowedSettleReads; ++read) {
        requireValid(valid);
        const auto state = target_.read();
        const bool stable = state && previous && !state->fullscreen && target_.presentationReady(false) &&
                            WindowLayoutPlan::same(state->frame, previous->frame);
        if (stable && streak >= kMatchingReads - 1) co_return;
        streak = stable ? streak + 1 : 0;
        previous = state;
        auto waiting = pause();
        co_await std::move(waiting);
    }
    throw CapCutRefreshFailure(Case::changed);
}

QCoro::Task<void> CapCutFullscreenRefresh::fillScreen(platform::Rect fill, Valid valid, Pause pause) {
    target_.setFrame(fill);
    filled_ = true;
    fillFrame_ = fill;
    for (int wait = 0; wait < kFillPauses; ++wait) {
        requireValid(valid);
        auto waiting = pause();
        co_await std::move(waiting);
    }
    target_.setFrame(fill);
}

QCoro::Task<void> CapCutFullscreenRefresh::enterFullscreen(Valid valid, Pause pause) {
    requireActionable(valid);
    auto settling = settledCurrent(valid, pause);
    const CapCutWindowState settled = co_await std::move(settling);
    auto entering = arm(Action::enter, true, settled.fullscreen, kEnterAttempts, std::move(valid), std::move(pause));
    co_await std::move(entering);
    entered_ = true;
}

QCoro::Task<void> CapCutFullscreenRefresh::enterAdapted(std::optional<platform::Rect> fill, Valid valid, Pause pause) {
    const CapCutWindowState state = readOrChanged();
    if (!state.fullscreen) {
        auto settling = awaitWindowed(valid, pause);
        co_await std::move(settling);
    }
    if (fillsInstead(fill)) {
        auto filling = fillScreen(*fill, std::move(valid), std::move(pause));
        co_await std::move(filling);
        co_return;
    }
    auto entering = enterFullscreen(std::move(valid), std::move(pause));
    co_await std::move(entering);
}

void CapCutFullscreenRefresh::requireAdaptedWindow() {
    if (filled_) {
        if (!uncertain_ && !finished_) return;
        throw CapCutRefreshFailure(Case::changed);
    }
    if (entered_ && !uncertain_ && !finished_) {
        const auto state = target_.read();
        if (state && state->fullscreen && target_.selectedPresentation()) return;
    }
    throw CapCutRefreshFailure(Case::changed);
}

void CapCutFullscreenRefresh::refill() {
    if (!filled_ || finished_ || !fillFrame_ || orderedOut_()) return;
    const auto state = target_.read();
    if (!state || state->fullscreen || WindowLayoutPlan::same(state->frame, *fillFrame_)) return;
    if (refills_ >= kMostRefills) return;
    ++refills_;
    target_.setFrame(*fillFrame_);
}

QCoro::Task<bool> CapCutFullscreenRefresh::abandonWindowIfGone(Valid valid, Pause pause) {
    if (!entered_ && !uncertain_) co_return false;
    for (int64_t empty = 1;; ++empty) {
        if (target_.read()) co_return false;
        if (empty == kGoneReads) break;
        if (!valid()) throw CapCutRefreshFailure(Case::changed);
        auto waiting = pause();
        co_await std::move(waiting);
    }
    ownerChanged_ = true;
    uncertain_ = false;
    pending_.reset();
    pendingFrame_.reset();
    record_("owner-windowed", false);
    co_return true;
}

QCoro::Task<void> CapCutFullscreenRefresh::leaveBeforeDisplayRestore(Valid valid, Pause pause) {
    auto abandoning = abandonWindowIfGone(valid, pause);
    if (co_await std::move(abandoning)) co_return;
    auto leftover = reconcilePending(kLeftoverAttempts, valid, pause);
    co_await std::move(leftover);
    if (uncertain_) throw CapCutRefreshFailure(Case::held);
    if (!entered_ || leftByUs_ || ownerChanged_) co_return;
    const CapCutWindowState state = readOrChanged();
    const auto front = target_.foregroundSelected();
    if (!front) throw CapCutRefreshFailure(Case::changed);
    if (!*front || target_.ownerNavigatedAway()) {
        noteOwnerNavigated(state.fullscreen);
        co_return;
    }
    if (!state.fullscreen) {
        ownerChanged_ = true;
        record_("owner-windowed", false);
        co_return;
    }
    requireActionable(valid);
    auto settling = settledCurrent(valid, pause);
    const CapCutWindowState settled = co_await std::move(settling);
    auto leaving = arm(Action::leave, false, settled.fullscreen, kLeaveAttempts, std::move(valid), std::move(pause));
    co_await std::move(leaving);
}

QCoro::Task<void> CapCutFullscreenRefresh::finishAfterDisplayRestore(Valid valid, Pause pause) {
    if (finalRestorationObserved_) throw CapCutRefreshFailure(Case::held);
    auto abandoning = abandonWindowIfGone(valid, pause);
    const bool gone = co_await std::move(abandoning);
    if (gone || (filled_ && orderedOut_())) {
        record_("complete", false);
        finished_ = true;
        co_return;
    }
    auto leaving = leaveBeforeDisplayRestore(valid, pause);
    co_await std::move(leaving);
    requireActionable(valid);
    if (ownerChanged_) {
        complete();
        co_return;
    }
    if (target_.originalFullscreen()) {
        requireActionable(valid);
        auto settling = settledCurrent(valid, pause);
        const CapCutWindowState settled = co_await std::move(settling);
        auto restoring = arm(Action::restoreFullscreen, true, settled.fullscreen, kRestoreFullscreenAttempts, valid, pause);
        co_await std::move(restoring);
        complete();
        co_return;
    }
    if ((entered_ || filled_) && !frameRestored_) {
        auto restoring = restoreFrame(std::move(valid), std::move(pause));
        co_await std::move(restoring);
    }
    complete();
}

QCoro::Task<void> CapCutFullscreenRefresh::restoreFrame(Valid valid, Pause pause) {
    const CapCutWindowState state = readOrChanged();
    if (state.fullscreen) throw CapCutRefreshFailure(Case::changed);
    if (!filled_) {
        if (ownerChanged_) co_return;
        const auto front = target_.foregroundSelected();
        if (!front) throw CapCutRefreshFailure(Case::changed);
        if (!*front || target_.ownerNavigatedAway()) {
            noteOwnerNavigated(false);
            co_return;
        }
    }
    if (!valid()) throw CapCutRefreshFailure(Case::changed);
    record_("restore-frame-armed", false);
    uncertain_ = true;
    pendingFrame_ = target_.originalFrame();
    target_.setFrame(*pendingFrame_);
    auto proving = reconcilePending(kFrameAttempts, std::move(valid), std::move(pause));
    co_await std::move(proving);
}

void CapCutFullscreenRefresh::completeObservedFinalRestoration(const Valid& valid) {
    const bool open =
        valid() && finalRestorationObserved_ && !finished_ && !uncertain_ && !pending_ && !pendingFrame_ && !ownerChanged_;
    if (!open) throw CapCutRefreshFailure(Case::held);
    const CapCutWindowState state = readOrChanged();
    const bool restored = target_.originalFullscreen() ? state.fullscreen && target_.presentationReady(true)
                                                       : frameRestored_ && !state.fullscreen &&
                                                             WindowLayoutPlan::same(state.frame, target_.originalFrame());
    if (!restored) throw CapCutRefreshFailure(Case::held);
    record_("complete", state.fullscreen);
    finished_ = true;
}

bool CapCutFullscreenRefresh::canReconcileCleanup() const { return !finished_ && !uncertain_ && !pending_ && !pendingFrame_; }

bool CapCutFullscreenRefresh::canObservePreDisplayExit() const {
    return !finished_ && uncertain_ && target_.originalFullscreen() && !pendingFrame_ && pending_ == Pending{false, Action::exit};
}

bool CapCutFullscreenRefresh::canObserveFinalRestoration() const {
    return !finished_ && uncertain_ && ((pending_ && pending_->action == Action::restoreFullscreen) || pendingFrame_);
}

std::map<std::string, int64_t> CapCutFullscreenRefresh::diagnosticFields() const {
    auto fields = target_.presentationFields();
    fields["capcutUncertain"] = uncertain_ ? 1 : 0;
    fields["capcutEntered"] = entered_ ? 1 : 0;
    fields["capcutDispatchSucceeded"] = !lastDispatchSucceeded_ ? -1 : *lastDispatchSucceeded_ ? 1 : 0;
    fields["capcutPendingDesired"] = !pending_ ? -1 : pending_->desired ? 1 : 0;
    return fields;
}

}  // namespace vantoro
