#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/App/capcut/CapCutRefreshWindow.h"
#include "native/App/capcut/CapCutWindowState.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshFailure.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshIdentity.h"
#include "platform/types/Rect.h"

namespace vantoro {

// Takes CapCut out of native full screen before a capture changes its
// display and back in afterwards (or fills the screen with its main page),
// and at stop out again and back to the state the owner left it in. One
// instance per capture, for the one window detection found; main thread
// only, driven by the capture start and then by the capture stop.
//
// Every window action that may leave CapCut in a state the owner did not
// choose is recorded (`record`, the refresh journal) before it is issued and
// again once repeated reads proved its result: a new state counts after six
// matching reads in a row, frames agreeing within 3 points, within a budget
// of reads. An action that cannot be proven leaves the refresh uncertain: it
// is never issued again, and every later action refuses (`held`) until the
// capture stop's observation or a local review settles it. When the owner
// visibly took CapCut over, the refresh records that and stops acting.
//
// Errors: CapCutRefreshFailure `changed` (the window or its process cannot
// be read where it must be, CapCut is not in front at the start, `valid`
// failed with no action in flight) and `held` (an unproven or refused
// action), and what `record` throws (the journal's `storage` and `held`),
// passed on unchanged with nothing issued after it; waits throw
// platform::CancellationError when `valid` fails.
class CapCutFullscreenRefresh {
public:
    using Identity = CapCutRefreshIdentity;
    using Target = CapCutRefreshWindow;
    using Failure = CapCutRefreshFailure;
    // Writes one journal phase with its full-screen value.
    using Record = std::function<void(const std::string& phase, std::optional<bool> fullscreen)>;
    // Whether the caller's operation is still current.
    using Valid = std::function<bool()>;
    // Waits between two reads (the callers wait 100 ms).
    using Pause = std::function<QCoro::Task<void>()>;

    // The full-screen actions, each named in the journal's phases.
    enum class Action { exit, enter, leave, restoreFullscreen };
    struct Pending {
        bool desired = false;
        Action action = Action::exit;

        bool operator==(const Pending&) const = default;
    };

    // Proof budgets, in reads.
    static constexpr int64_t kExitAttempts = 80;
    static constexpr int64_t kEnterAttempts = 80;
    static constexpr int64_t kLeaveAttempts = 16;
    static constexpr int64_t kRestoreFullscreenAttempts = 80;
    static constexpr int64_t kFrameAttempts = 30;
    // What the stop gives an action still pending from the start.
    static constexpr int64_t kLeftoverAttempts = 8;
    // What the stop gives a released refresh's pending action.
    static constexpr int64_t kReleasedAttempts = 80;
    // At most this many re-applications of the fill rectangle.
    static constexpr int64_t kMostRefills = 4;

    static const char* name(Action action);

    CapCutFullscreenRefresh(Target target, Record record);
    CapCutFullscreenRefresh(const CapCutFullscreenRefresh&) = delete;
    CapCutFullscreenRefresh& operator=(const CapCutFullscreenRefresh&) = delete;

    // --- Finding CapCut (CapCutFullscreenRefreshDetection.cpp) ---

    // CapCut's main (else focused) standard window when CapCut is in front,
    // on its display's current Space and on screen, with the operations bound
    // to it; nothing when the front app is not CapCut (other compatibility
    // apps are never refreshed) or has no such window (hidden, minimized, not
    // listed once). Throws `changed` when it is CapCut but cannot be examined
    // safely: its process start unknown, no accessibility trust, its window
    // unreadable or off `display`.
    static std::optional<Target> detect(uint32_t display);
    // The window of the one running CapCut (its main or focused standard
    // window, on any Space); nothing without trust, with none or several
    // running, or when it cannot be named.
    static std::optional<Identity> preflightIdentity();
    // CapCut's windows of at least 800 by 400 points on the normal layer
    // that belong to some Space; 0 when the window server cannot tell. One
    // such window means CapCut shows its main page.
    static int64_t largeWindowCount(int32_t pid);
    // The window server reports the window as not ordered in (false when it
    // cannot tell); what the capture start hands `setOrderedOut`.
    static bool windowOrderedOut(uint32_t window);

    // --- Driving the refresh ---

    // Before the display changes: records "prepared" and, when CapCut was in
    // full screen, takes it out.
    QCoro::Task<void> prepare(Valid valid, Pause pause);
    // After the display changed: CapCut back into full screen, or with its
    // main page and a `fill` area, its window set to fill that area.
    QCoro::Task<void> enterAdapted(std::optional<platform::Rect> fill, Valid valid, Pause pause);
    // Throws `changed` unless CapCut was left usable on the adapted display.
    void requireAdaptedWindow();
    // Sets the fill rectangle again when the window moved off it, at most
    // kMostRefills times over the refresh's life.
    void refill();
    // At stop, before the display is restored: out of full screen again.
    QCoro::Task<void> leaveBeforeDisplayRestore(Valid valid, Pause pause);
    // At stop, after the display was restored: the original full screen or
    // frame back, then "complete".
    QCoro::Task<void> finishAfterDisplayRestore(Valid valid, Pause pause);
    // Proves the pending action or frame within `attempts` reads (not negative).
    QCoro::Task<void> reconcilePending(int64_t attempts, Valid valid, Pause pause);
    // After the stop observed a released refresh's final restoration: proves
    // the final state once more and records "complete".
    void completeObservedFinalRestoration(const Valid& valid);

    bool canReconcileCleanup() const;
    bool canObservePreDisplayExit() const;
    bool canObserveFinalRestoration() const;
    // The window's presentation fields with the refresh's own state, for
    // failure reports.
    std::map<std::string, int64_t> diagnosticFields() const;

    const Target& target() const { return target_; }
    bool uncertain() const { return uncertain_; }
    bool entered() const { return entered_; }
    bool leftByUs() const { return leftByUs_; }
    bool ownerChanged() const { return ownerChanged_; }
    bool finished() const { return finished_; }
    bool frameRestored() const { return frameRestored_; }
    std::optional<bool> lastDispatchSucceeded() const { return lastDispatchSucceeded_; }
    const std::optional<Pending>& pending() const { return pending_; }
    const std::optional<platform::Rect>& pendingFrame() const { return pendingFrame_; }
    bool finalRestorationObserved() const { return finalRestorationObserved_; }
    bool mainPage() const { return mainPage_; }
    bool filled() const { return filled_; }
    const std::optional<platform::Rect>& fillFrame() const { return fillFrame_; }
    int64_t refills() const { return refills_; }

    // Set by the capture stop once it observed a released refresh's final restoration.
    void setFinalRestorationObserved() { finalRestorationObserved_ = true; }
    // Set by the capture start.
    void setMainPage(bool mainPage) { mainPage_ = mainPage; }
    void setOrderedOut(std::function<bool()> orderedOut) { orderedOut_ = std::move(orderedOut); }

private:
    QCoro::Task<CapCutWindowState> settledCurrent(Valid valid, Pause pause);
    QCoro::Task<bool> abandonWindowIfGone(Valid valid, Pause pause);
    QCoro::Task<void> arm(Action action, bool desired, bool settled, int64_t attempts, Valid valid, Pause pause);
    QCoro::Task<void> reconcileFrame(int64_t attempts, Valid valid, Pause pause);
    QCoro::Task<void> reconcileAction(int64_t attempts, Valid valid, Pause pause);
    QCoro::Task<void> awaitWindowed(Valid valid, Pause pause);
    QCoro::Task<void> fillScreen(platform::Rect fill, Valid valid, Pause pause);
    QCoro::Task<void> enterFullscreen(Valid valid, Pause pause);
    QCoro::Task<void> restoreFrame(Valid valid, Pause pause);
    // Whether to fill instead of entering full screen: CapCut's main page, a
    // fill area, and the window (read again) out of full screen.
    bool fillsInstead(const std::optional<platform::Rect>& fill) const;
    CapCutWindowState readOrChanged() const;
    // `held` while an action is unproven or the refresh ended, or `valid` fails.
    void requireActionable(const Valid& valid) const;
    // The owner moved CapCut away: recorded, no further action.
    void noteOwnerNavigated(bool fullscreen);
    void complete();

    Target target_;
    Record record_;
    bool uncertain_ = false;
    bool entered_ = false;
    bool leftByUs_ = false;
    bool ownerChanged_ = false;
    bool finished_ = false;
    bool frameRestored_ = false;
    std::optional<bool> lastDispatchSucceeded_;
    std::optional<Pending> pending_;
    std::optional<platform::Rect> pendingFrame_;
    bool finalRestorationObserved_ = false;
    bool mainPage_ = false;
    std::function<bool()> orderedOut_ = [] { return false; };
    bool filled_ = false;
    std::optional<platform::Rect> fillFrame_;
    int64_t refills_ = 0;
};

}  // namespace vantoro
