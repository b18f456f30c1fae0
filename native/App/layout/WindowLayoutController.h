#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/App/layout/AdaptedDisplay.h"
#include "native/App/layout/DiagnosticWindow.h"
#include "native/App/layout/LayoutWindow.h"
#include "native/App/layout/RingPosition.h"
#include "native/App/layout/WindowCycleOutcome.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/types/Rect.h"

namespace vantoro {

// Arranges the windows of other apps on the captured display in pages of at
// most two: the current page fills the display's usable area (one window) or
// splits it (two), the windows of the other pages are minimized. Each Space
// of the display keeps its own pages. The controller remembers every window's
// original frame, corrects a window that drifts in the 3 seconds after an
// arrangement, and gives way as soon as the local user acts. A capture start
// prepares and arranges through it, the viewer cycles one window through
// native full screen and the two halves, and the capture stop undoes those
// gestures and restores every window the user has not moved since.
//
// Every operation runs on the main thread: the asynchronous ones are
// main-thread coroutines that suspend only in `pause`, and local input
// (`noteUserInteraction()`) reaches the controller between two such
// suspensions, so its fields need no lock. Callers run one asynchronous
// operation at a time and keep the controller alive until it ends.
class WindowLayoutController {
public:
    using StillValid = std::function<bool()>;
    using BeforeArrange = std::function<void()>;
    using Pause = std::function<QCoro::Task<void>(platform::CancellationToken)>;
    // The capture start's adaptation of its display to the canvas at a scale.
    using Adapt = std::function<QCoro::Task<AdaptedDisplay>(int scale)>;
    // The capture start's growth of its display by a factor; nothing when it
    // does not grow. An empty function: the start does not grow the display.
    using ExpandToFit = std::function<QCoro::Task<std::optional<AdaptedDisplay>>(double growth)>;
    // Windows of compatibility apps, which cycling leaves alone.
    using Refused = std::function<bool(const std::string& id)>;
    // The capture stop's own step in the middle of the restore.
    using AfterJudgement = std::function<QCoro::Task<void>()>;

    // What the capture stop does with the windows cycling moved: undoes the
    // gestures, or keeps them for the capture that starts next.
    enum class GestureWindows { undoAtStop, keepForNextCapture };

    // What the controller asks of the system, injectable for tests.
    struct Sources {
        // The arrangeable windows of a display, front to back.
        std::function<std::vector<LayoutWindow>(uint32_t)> visible;
        // The area of a display the layout fills.
        std::function<platform::Rect(uint32_t)> bounds;
        // The ids of the qualifying windows of a display.
        std::function<std::set<std::string>(uint32_t)> identifiers;
        // The focused window's id.
        std::function<std::optional<std::string>(uint32_t)> focused;
        // The display's current Space; 0 when it cannot be read.
        std::function<uint64_t(uint32_t)> space;
        // Seconds of uptime.
        std::function<double()> now;
        // The wait between two polls; throws CancellationError once the token is cancelled.
        Pause pause;

        // The system's answers and a 100 ms pause on the platform clock.
        static Sources native();
    };

    // Polls of a minimize, an unminimize, a settle or a drift correction.
    static constexpr int kWaitPolls = 12;
    // Polls of an origin correction.
    static constexpr int kOriginPolls = 8;
    // Polls of a wait for a window to enter or leave full screen.
    static constexpr int kFullScreenPolls = 50;
    // Agreeing reads in a row after the first that make a frame settled.
    static constexpr int kAgreement = 3;
    // Seconds after an arrangement during which drift is corrected.
    static constexpr double kCorrectionWindow = 3;
    // Drift corrections per window and arrangement.
    static constexpr int kMaxCorrections = 2;

    explicit WindowLayoutController(Sources sources = Sources::native());

    // The local-interaction counter.
    uint64_t interactionRevision() const { return interaction_; }
    // Clears a yield and answers the epoch an arrangement about to start passes.
    uint64_t beginArrangement();
    // One local input: the counter moves on (wrapping) and no window is
    // corrected until an arrangement sets new targets.
    void noteUserInteraction();
    // The area the layout fills.
    platform::Rect fillArea(uint32_t display) const { return sources_.bounds(display); }
    // Follows the display's current Space, keeping the pages of the Space it
    // leaves and bringing back those of the Space it shows; true when the Space
    // changed. A Space that cannot be read stops the layout until a
    // preparation finds no saved windows.
    bool synchronizeSpace(uint32_t display);
    // Stores what the saved windows of the display look like now, which the
    // next discovery compares with.
    void recordObservation(uint32_t display);
    // The arrangement gives way to the owner: limited and yielded, and what
    // `display` shows now is recorded.
    void yieldToUser(uint32_t display);
    // The factor by which the display should grow for the one window of the
    // current page, which settled larger than the area (1.001 < factor <= 1.5).
    std::optional<double> ownedSingleWindowGrowth(uint32_t display) const;
    // Makes page `index` of the active Space current; false (nothing changes)
    // when there is no such page.
    bool selectPage(size_t index);

    // Lays out the current page: folds new windows into the pages, minimizes
    // the other pages, places the page's windows, waits for their frames to
    // settle, corrects a window that settled at the right size in the wrong
    // place, splits a two-window page that cannot be laid out, raises the
    // page and records the observation. Gives way (limited and yielded) once
    // the interaction counter differs from `interactionEpoch` (the counter at
    // the start when not given). Throws CancellationError when `stillValid()`
    // fails, `token` is cancelled or the Space changes; what `pause` throws
    // passes unchanged. Nothing already done is undone.
    QCoro::Task<void> arrange(uint32_t display, StillValid stillValid, std::optional<uint64_t> interactionEpoch,
                              std::optional<std::string> preferredWindow, platform::CancellationToken token = {});
    // The periodic check during a capture: notices new, closed, moved and full
    // screen windows, corrects drift, yields to the user's moves and arranges
    // when needed. `beforeArrange` runs once, before the first window write.
    // True when the windows may have changed; throws as `arrange` does.
    QCoro::Task<bool> discover(uint32_t display, BeforeArrange beforeArrange, StillValid stillValid,
                               platform::CancellationToken token = {});

    // Takes the display's windows out of native full screen, each until its
    // frame settles, and saves every arrangeable window with the frame it had;
    // a controller without saved windows gets its first pages. Gives way to
    // local input as `arrange` does. Throws CancellationError when
    // `stillValid()` fails or a full-screen window's frame cannot be read,
    // MacError::message when a window refuses to leave full screen or does not
    // settle within 40 pauses.
    QCoro::Task<void> prepare(uint32_t display, StillValid stillValid, std::optional<uint64_t> interactionEpoch,
                              platform::CancellationToken token = {});
    // A capture start's layout: prepare, `adapt` the display, arrange the page
    // on it (showing the window that was in full screen), fall back once to
    // scale 1 when scale 2 leaves the page limited, and at scale 1 grow the
    // display at most twice for a single window that does not fit. Answers the
    // display and scale now in effect; gives way to local input with the last
    // adaptation's answer. Throws what prepare, `adapt`, `expandToFit` and
    // arrange throw, and MacError::message when the full-screen window is
    // missing from the adapted display.
    QCoro::Task<AdaptedDisplay> adaptAndArrange(uint32_t display, int currentScale, int requestedScale, uint64_t epoch,
                                                StillValid stillValid, ExpandToFit expandToFit, Adapt adapt,
                                                platform::CancellationToken token = {});

    // One step of the viewer's window cycle on the focused window (else the
    // first arrangeable one): native full screen, first half, second half,
    // back where its cycle began. Never throws.
    QCoro::Task<WindowCycleOutcome> cycleWindow(uint32_t display, std::optional<std::string> sourceWindow, Refused refused,
                                                StillValid stillValid);

    // Takes the source window noted by cycling out of native full screen and
    // records it on the first half; its caller reapplies the halves.
    QCoro::Task<void> performPendingSourceExit();
    // Lays every window cycling left on a half onto that half of the
    // display's present usable area.
    QCoro::Task<void> reapplyGestureWindows(uint32_t display);
    // Takes out of native full screen every window cycling put into it, but `except`.
    QCoro::Task<void> leaveGestureFullScreen(std::optional<std::string> except);
    // Puts the cycled windows (but `except`) back on their original frames
    // where they still sit as cycling left them (`leftSource` unconditionally),
    // marks those that had left full screen for their return, and forgets the others.
    QCoro::Task<void> restoreGestureWindows(std::optional<std::string> except, std::optional<std::string> leftSource);
    // Puts the marked windows back into native full screen and forgets every cycled window.
    QCoro::Task<void> returnExitedToFullScreen();

    // Gives the display back as the controller found it: judges from the
    // windows' present state which of them it may put back, runs `after` (the
    // stop's own step, such as closing the virtual display), then unminimizes,
    // puts back original frames and native full screen, and forgets the
    // session's pages. A window the local user moved keeps the user's frame.
    // Never throws. Restores are serialised: one requested while another runs
    // waits for it and returns WITHOUT running its own `after`, so a caller
    // must not count on a second restore to run its step.
    QCoro::Task<void> restore(AfterJudgement after);
    // Set by the capture stop at every stop.
    void setGestureWindows(GestureWindows choice) { gestureWindows_ = choice; }
    GestureWindows gestureWindows() const { return gestureWindows_; }
    // A restore has begun since the last preparation; arrangements and discovery stop.
    bool restoring() const { return restoring_; }
    // A restore runs now.
    bool restoreInFlight() const { return restoreInFlight_; }
    // The capture's source window that cycling asked to leave full screen.
    std::optional<std::string> pendingSourceExit() const;

    // Moves a window that sticks out beyond the right or bottom edge of `area`
    // by more than a point back inside, as far as its size allows.
    static void keepOnScreen(const LayoutWindow& window, const platform::Rect& area);

    // The outcome of the last arrangement or discovery.
    bool limited() const { return limited_; }
    bool arrangementYielded() const { return arrangementYielded_; }
    bool nativeFullscreen() const { return nativeFullscreen_; }
    bool spaceUnavailable() const { return spaceUnavailable_; }
    int arranged() const { return arranged_; }
    const std::vector<std::vector<std::string>>& pages() const { return pages_; }
    size_t page() const { return page_; }

    // A reader of the current page's window geometry for the capture
    // diagnostics: it holds copies of the page's first two saved windows and,
    // run later on any thread, reads each through accessibility into a
    // layout-source DiagnosticWindow, in page order. Nothing without a page.
    std::function<std::vector<DiagnosticWindow>()> diagnosticWindowRead() const;

private:
    // One window in the controller's care.
    struct Saved {
        LayoutWindow window;
        // Where it was before the controller touched it.
        platform::Rect original;
        // The frame read back once the last write settled.
        std::optional<platform::Rect> applied;
        // The frame a write in progress asked for.
        std::optional<platform::Rect> requested;
        // Minimized because it belongs to another page.
        bool minimizedByUs = false;
        // Taken out of native full screen during the session.
        bool exitedFullScreen = false;
        // Its exit from full screen has not been seen to settle.
        bool uncertainExit = false;
        // The frame of its slot on its page.
        std::optional<platform::Rect> target;
        // Uptime until which drift from `target` is corrected.
        double correctionUntil = 0;
        int corrections = 0;
        // The interaction counter when `target` was set.
        uint64_t interaction = 0;
        // The Space on which the controller arranged it.
        std::optional<uint64_t> managedSpace;
        // Where window cycling has put it, and its frame when its cycle began.
        RingPosition cycle = RingPosition::rest;
        std::optional<platform::Rect> cycleStart;
        // Cycling put it into native full screen.
        bool enteredFullScreen = false;
        // It was in native full screen when its cycle began.
        bool startedFullScreen = false;
        // It goes back into native full screen when the capture stops.
        bool returnToFullScreen = false;
    };
    // A record and whether the restore may put its frame back.
    struct RestoreEntry {
        Saved saved;
        bool putBack = false;
    };
    // Suspends a second restore until the one in flight has finished.
    struct RestoreWait {
        WindowLayoutController* controller;
        bool await_ready() const noexcept { return !controller->restoreInFlight_; }
        void await_suspend(std::coroutine_handle<> waiter) const { controller->restoreWaiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    // The values one cycle step works with.
    struct CycleStep;
    // The pages of a Space while another Space is shown.
    struct Group {
        std::vector<std::vector<std::string>> pages;
        size_t page = 0;
    };
    // What the saved windows look like.
    struct Observation {
        std::map<std::string, platform::Rect> frames;
        std::set<std::string> fullscreen;
        platform::Rect bounds;
    };
    // What every step of one arrangement is checked against.
    struct Step {
        uint32_t display = 0;
        uint64_t startSpace = 0;
        uint64_t epoch = 0;
        StillValid stillValid;
        platform::CancellationToken token;
    };
    // The working sets of one arrangement.
    struct Plan {
        std::vector<std::string> page;
        std::set<std::string> paged;
        std::set<std::string> members;
        // Saved windows whose frame could be read.
        std::set<std::string> readable;
        std::vector<platform::Rect> frames;
    };
    // The caller's hooks of one discovery.
    struct DiscoveryCallbacks {
        BeforeArrange beforeArrange;
        StillValid stillValid;
        platform::CancellationToken token;
    };
    // Raised inside an arrangement when local input is seen; the arrangement yields.
    struct LocalInputSeen {};

    Observation observation(uint32_t display, const std::set<std::string>& ids) const;
    std::set<std::string> currentMembers(const std::set<std::string>& visibleIDs) const;
    void pruneCurrentPages(const std::set<std::string>& members);
    Saved* record(const std::string& id);
    const Saved* record(const std::string& id) const;
    // Records `window` at the frame it has now; false when that cannot be read.
    bool saveOriginal(const LayoutWindow& window);
    bool hasCurrentPage() const { return page_ < pages_.size(); }
    void addToPages(const std::vector<std::string>& fresh);
    std::set<std::string> currentPageIds() const;

    // Arrangement, by step (WindowLayoutControllerArrange.cpp).
    void requireValid(const Step& step) const;
    void requireNoInput(const Step& step) const;
    QCoro::Task<void> arrangePass(Step step, std::optional<std::string> preferredWindow);
    void foldInNewWindows(const std::vector<LayoutWindow>& visible);
    void preferWindow(const std::string& id, const std::set<std::string>& visibleIDs);
    QCoro::Task<void> minimizeOtherPage(const Step& step, size_t index);
    QCoro::Task<bool> bringBack(const Step& step, size_t index);
    QCoro::Task<void> place(const Step& step, const Plan& plan);
    QCoro::Task<std::optional<std::vector<platform::Rect>>> settle(const Step& step, const Plan& plan);
    std::vector<platform::Rect> currentFrames(const std::vector<std::string>& page) const;
    QCoro::Task<void> correctOrigins(const Step& step, const Plan& plan, const std::vector<platform::Rect>& reads);
    void recordPlaced(const Step& step, const Plan& plan);
    void raisePage(const Step& step, const Plan& plan);

    // Preparation (WindowLayoutControllerPrepare.cpp).
    std::optional<Saved> saveFullScreenWindow(const LayoutWindow& window, const platform::Rect& frame);
    QCoro::Task<platform::Rect> settleExit(uint32_t display, const LayoutWindow& window, const StillValid& stillValid,
                                           uint64_t epoch, platform::CancellationToken token);
    void saveVisibleWindows(uint32_t display);
    bool proceed(uint32_t display, uint64_t epoch, const StillValid& stillValid, platform::CancellationToken token);
    void requireSource(uint32_t display, const std::optional<std::string>& source) const;
    QCoro::Task<void> arrangeAdapted(AdaptedDisplay current, const std::optional<std::string>& source,
                                     const StillValid& stillValid, uint64_t epoch, platform::CancellationToken token);

    // Window cycling and the gesture windows (WindowLayoutControllerCycle.cpp, WindowLayoutControllerGestures.cpp).
    bool cycleGateOpen(const StillValid& stillValid) const;
    static bool beganOnHalf(const CycleStep& step);
    QCoro::Task<bool> waitForFullScreen(const LayoutWindow& window, bool wanted, StillValid gate);
    QCoro::Task<void> checkFrame(const LayoutWindow& window, platform::Rect target, StillValid gate);
    QCoro::Task<WindowCycleOutcome> fullScreenStep(CycleStep& step, const StillValid& gate);
    QCoro::Task<WindowCycleOutcome> halfStep(CycleStep& step, RingPosition next, const StillValid& gate);
    QCoro::Task<WindowCycleOutcome> returnStep(CycleStep& step, platform::Rect destination, const StillValid& gate);
    WindowCycleOutcome commitCycle(const CycleStep& step, RingPosition position);
    Saved* anyRecord(const std::string& id);
    void storeRecord(Saved saved);
    QCoro::Task<void> pausePolls(int count);
    QCoro::Task<void> awaitRest(const LayoutWindow& window);
    QCoro::Task<bool> placeOnHalf(std::vector<Saved>& list, size_t index, const std::vector<platform::Rect>& halves,
                                  uint32_t display);

    // The restore after capture (WindowLayoutControllerRestore.cpp).
    std::vector<RestoreEntry> judgeRestore() const;
    QCoro::Task<void> putBack(const RestoreEntry& entry);
    void forgetSession();
    void finishRestore();

    // Discovery (WindowLayoutControllerDiscovery.cpp).
    std::vector<std::string> saveNewWindows(const std::vector<LayoutWindow>& list);
    bool driftCorrectionDue(const std::set<std::string>& currentPage, const std::set<std::string>& ids) const;
    bool atAppliedFrame(const Saved& saved) const;
    bool stillAsArranged(const std::set<std::string>& currentPage, const std::set<std::string>& members) const;
    QCoro::Task<bool> arrangeFromDiscovery(uint32_t display, BeforeArrange beforeArrange, StillValid stillValid,
                                           platform::CancellationToken token);
    QCoro::Task<bool> correctDrift(uint32_t display, DiscoveryCallbacks callbacks, std::set<std::string> currentPage,
                                   std::set<std::string> ids, bool observationChanged);

    Sources sources_;
    std::vector<Saved> windows_;
    std::vector<std::vector<std::string>> pages_;
    std::set<std::string> observed_;
    std::map<std::string, platform::Rect> observedFrames_;
    std::set<std::string> observedFullscreen_;
    std::optional<platform::Rect> observedBounds_;
    uint64_t interaction_ = 0;
    std::map<uint64_t, Group> groups_;
    std::optional<uint64_t> activeSpace_;
    bool nativeFullscreen_ = false;
    bool spaceUnavailable_ = false;
    size_t page_ = 0;
    int arranged_ = 0;
    bool limited_ = false;
    bool arrangementYielded_ = false;
    // Windows cycled outside the pages.
    std::vector<Saved> cycled_;
    std::optional<LayoutWindow> pendingSourceExit_;
    GestureWindows gestureWindows_ = GestureWindows::undoAtStop;
    bool restoring_ = false;
    // The restore hand-over. Every operation runs on the main thread, so
    // setting the flag and queueing a waiter need no lock.
    bool restoreInFlight_ = false;
    std::vector<std::coroutine_handle<>> restoreWaiters_;
};

}  // namespace vantoro
