// The restore after capture: every window back as the controller found it,
// unless the local user has moved it since.
#include <exception>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"

namespace vantoro {
namespace {

// Pauses of the return to full screen of one window.
constexpr int kReturnPauses = 10;

bool reads(const LayoutWindow& window, const std::optional<platform::Rect>& expected) {
    const auto frame = expected ? window.frame() : std::nullopt;
    return frame && WindowLayoutPlan::same(*frame, *expected);
}

}  // namespace

QCoro::Task<void> WindowLayoutController::restore(AfterJudgement after) {
    if (restoreInFlight_) {
        co_await RestoreWait{this};
        co_return;
    }
    restoreInFlight_ = true;
    restoring_ = true;
    const bool undoGestures = gestureWindows_ == GestureWindows::undoAtStop;
    if (undoGestures) co_await leaveGestureFullScreen(std::nullopt);
    const auto entries = judgeRestore();
    // The stop's step must not throw; should it, the windows still go back and
    // the hand-over still ends before its error passes on.
    std::exception_ptr failure;
    try {
        co_await after();
    } catch (...) {
        failure = std::current_exception();
    }
    for (const auto& entry : entries) co_await putBack(entry);
    if (undoGestures) {
        co_await returnExitedToFullScreen();
        cycled_.clear();
    }
    windows_.clear();
    forgetSession();
    finishRestore();
    if (failure) std::rethrow_exception(failure);
}

// Which windows may go back, judged on the display as the session left it:
// still hidden by the controller, or still where the controller (or cycling,
// or a confirmed exit from full screen) put them.
std::vector<WindowLayoutController::RestoreEntry> WindowLayoutController::judgeRestore() const {
    std::vector<Saved> list = windows_;
    if (gestureWindows_ == GestureWindows::undoAtStop) list.insert(list.end(), cycled_.begin(), cycled_.end());
    std::vector<RestoreEntry> entries;
    for (auto& saved : list) {
        bool putBack = false;
        if (saved.minimizedByUs && saved.window.minimized() == true) {
            putBack = true;
        } else if (const auto frame = saved.applied ? saved.window.frame() : std::nullopt) {
            putBack = WindowLayoutPlan::same(*frame, *saved.applied);
        } else {
            putBack = saved.exitedFullScreen && !saved.uncertainExit;
        }
        if (!putBack) putBack = reads(saved.window, saved.requested);
        entries.push_back({std::move(saved), putBack});
    }
    return entries;
}

QCoro::Task<void> WindowLayoutController::putBack(const RestoreEntry& entry) {
    const Saved& saved = entry.saved;
    const LayoutWindow& window = saved.window;
    // pausePolls(1): a pause that throws counts as a pause, the restore goes on regardless.
    if (saved.minimizedByUs && window.minimized() == true) {
        window.setMinimized(false);
        for (int reads = 0; reads < kWaitPolls && window.minimized() != false; ++reads) co_await pausePolls(1);
    }
    if (!entry.putBack) co_return;
    window.setFrame(saved.original);
    for (int count = 0; count < kWaitPolls && !reads(window, saved.original); ++count) co_await pausePolls(1);
    if (!saved.exitedFullScreen || window.fullScreen() != false) co_return;
    window.raise();
    window.setFullScreen(true);
    for (int pauses = 0; pauses < kReturnPauses; ++pauses) {
        co_await pausePolls(1);
        if (window.fullScreen() == true) break;
    }
}

// The session's pages, Space groups and observations are forgotten.
void WindowLayoutController::forgetSession() {
    pages_.clear();
    groups_.clear();
    activeSpace_.reset();
    nativeFullscreen_ = false;
    spaceUnavailable_ = false;
    observed_.clear();
    observedFrames_.clear();
    observedFullscreen_.clear();
    observedBounds_.reset();
    page_ = 0;
    arranged_ = 0;
    limited_ = false;
}

// The flag is cleared before any waiter resumes, so a waiter that starts a
// new restore is admitted.
void WindowLayoutController::finishRestore() {
    restoreInFlight_ = false;
    auto waiters = std::move(restoreWaiters_);
    restoreWaiters_.clear();
    for (auto waiter : waiters) waiter.resume();
}

}  // namespace vantoro
