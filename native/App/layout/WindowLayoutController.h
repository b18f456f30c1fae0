#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/App/layout/LayoutWindow.h"
#include "platform/CancellationToken.h"
#include "platform/Rect.h"

namespace vantoro {

// Arranges the windows of other apps on the captured display in pages of at
// most two: the current page fills the display's usable area (one window) or
// splits it (two), the windows of the other pages are minimized. Each Space
// of the display keeps its own pages. The controller remembers every window's
// original frame, corrects a window that drifts in the 3 seconds after an
// arrangement, and gives way as soon as the local user acts.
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
        // The frame of its slot on its page.
        std::optional<platform::Rect> target;
        // Uptime until which drift from `target` is corrected.
        double correctionUntil = 0;
        int corrections = 0;
        // The interaction counter when `target` was set.
        uint64_t interaction = 0;
        // The Space on which the controller arranged it.
        std::optional<uint64_t> managedSpace;
    };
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
    bool hasCurrentPage() const { return page_ < pages_.size(); }
    void addToPages(const std::vector<std::string>& fresh);
    std::set<std::string> currentPageIds() const;
    void yieldToUser(uint32_t display);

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
};

}  // namespace vantoro
