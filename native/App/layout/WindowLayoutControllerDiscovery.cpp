// The periodic check during a capture: new, closed, moved and full-screen
// windows, drift correction, and giving way to the local user.
#include <algorithm>

#include "native/App/layout/NativeLayoutWindows.h"
#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"

namespace vantoro {
namespace {

bool offTarget(const LayoutWindow& window, const std::optional<platform::Rect>& target) {
    if (!target) return false;
    const auto frame = window.frame();
    return frame && !WindowLayoutPlan::same(*frame, *target);
}

}  // namespace

QCoro::Task<bool> WindowLayoutController::discover(uint32_t display, BeforeArrange beforeArrange, StillValid stillValid,
                                                   platform::CancellationToken token) {
    if (restoring_ || arrangementYielded_ || !stillValid()) co_return false;
    const bool spaceChanged = synchronizeSpace(display);
    if (spaceUnavailable_) co_return false;

    const auto ids = sources_.identifiers(display);
    auto look = observation(display, ids);
    const bool boundsChanged = observedBounds_ && *observedBounds_ != look.bounds;
    const bool observationChanged = look.frames != observedFrames_ || look.fullscreen != observedFullscreen_ ||
                                    !observedBounds_ || *observedBounds_ != look.bounds;
    const auto currentPage = currentPageIds();
    const bool correctionDue = driftCorrectionDue(currentPage, ids);
    if (!spaceChanged && !correctionDue && !observationChanged && ids == observed_) co_return false;
    observed_ = ids;
    observedFrames_ = std::move(look.frames);
    observedFullscreen_ = std::move(look.fullscreen);
    observedBounds_ = look.bounds;

    const auto list = sources_.visible(display);
    if (std::any_of(list.begin(), list.end(), [](const LayoutWindow& w) { return w.fullScreen() == true; })) {
        nativeFullscreen_ = true;
        arranged_ = 0;
        co_return true;
    }
    const bool wasNativeFullscreen = nativeFullscreen_;
    nativeFullscreen_ = false;

    std::set<std::string> known;
    for (const auto& saved : windows_) known.insert(saved.window.id);
    const auto fresh = saveNewWindows(list);
    std::set<std::string> listed;
    for (const auto& window : list) listed.insert(window.id);
    const auto members = currentMembers(listed);
    const bool needsPrune = std::any_of(pages_.begin(), pages_.end(), [&](const auto& page) {
        return std::any_of(page.begin(), page.end(), [&](const std::string& id) { return !members.contains(id); });
    });
    const bool unsaved = std::any_of(listed.begin(), listed.end(), [&](const auto& id) { return !known.contains(id); });

    // A listed window that could not be saved (more than the most) keeps the
    // list from ever matching the pages, so it arranges again unless pages need pruning.
    const bool arrangeNow = spaceChanged || wasNativeFullscreen || !fresh.empty() || (unsaved && !needsPrune);
    if (arrangeNow || ((unsaved || needsPrune) && stillAsArranged(currentPage, members))) {
        co_return co_await arrangeFromDiscovery(display, std::move(beforeArrange), std::move(stillValid), token);
    }
    if (unsaved || needsPrune) {
        // The local user moved, resized or restored a window of the page: only
        // the closed windows leave the pages.
        pruneCurrentPages(members);
        limited_ = true;
        recordObservation(display);
        co_return true;
    }
    if (boundsChanged) {
        const bool pageAtApplied = std::all_of(windows_.begin(), windows_.end(), [&](const Saved& saved) {
            return !currentPage.contains(saved.window.id) || atAppliedFrame(saved);
        });
        if (pageAtApplied) {
            co_return co_await arrangeFromDiscovery(display, std::move(beforeArrange), std::move(stillValid), token);
        }
        limited_ = true;
        co_return true;
    }
    // A named local: GCC 12 mishandles temporaries inside co_await.
    DiscoveryCallbacks callbacks{std::move(beforeArrange), std::move(stillValid), token};
    co_return co_await correctDrift(display, std::move(callbacks), currentPage, ids, observationChanged);
}

// Saves the listed windows not yet in the controller's care (not in full
// screen, with a readable frame, while fewer than the most are saved) and
// fits them into the pages like an arrangement would.
std::vector<std::string> WindowLayoutController::saveNewWindows(const std::vector<LayoutWindow>& list) {
    std::set<std::string> known;
    for (const auto& saved : windows_) known.insert(saved.window.id);
    std::vector<std::string> fresh;
    for (const auto& window : list) {
        if (known.contains(window.id) || window.fullScreen() == true) continue;
        if (windows_.size() >= NativeLayoutWindows::kMaxWindows) continue;
        if (saveOriginal(window)) fresh.push_back(window.id);
    }
    addToPages(fresh);
    return fresh;
}

bool WindowLayoutController::driftCorrectionDue(const std::set<std::string>& currentPage,
                                                const std::set<std::string>& ids) const {
    const double now = sources_.now();
    return std::any_of(windows_.begin(), windows_.end(), [&](const Saved& saved) {
        return currentPage.contains(saved.window.id) && ids.contains(saved.window.id) && offTarget(saved.window, saved.target) &&
               saved.interaction == interaction_ && saved.corrections < kMaxCorrections && now < saved.correctionUntil;
    });
}

bool WindowLayoutController::atAppliedFrame(const Saved& saved) const {
    if (!saved.applied) return false;
    const auto frame = saved.window.frame();
    return frame && WindowLayoutPlan::same(*frame, *saved.applied);
}

// Every member of the current page is where the last arrangement left it:
// still minimized by the controller, or at its applied frame.
bool WindowLayoutController::stillAsArranged(const std::set<std::string>& currentPage,
                                             const std::set<std::string>& members) const {
    return std::all_of(windows_.begin(), windows_.end(), [&](const Saved& saved) {
        if (!currentPage.contains(saved.window.id) || !members.contains(saved.window.id)) return true;
        return (saved.minimizedByUs && saved.window.minimized() == true) || atAppliedFrame(saved);
    });
}

QCoro::Task<bool> WindowLayoutController::arrangeFromDiscovery(uint32_t display, BeforeArrange beforeArrange,
                                                               StillValid stillValid, platform::CancellationToken token) {
    beforeArrange();
    co_await arrange(display, std::move(stillValid), std::nullopt, std::nullopt, token);
    co_return true;
}

// Writes a drifting window of the current page back to its target, for 3
// seconds after an arrangement, at most twice, and never after local input.
QCoro::Task<bool> WindowLayoutController::correctDrift(uint32_t display, DiscoveryCallbacks callbacks,
                                                       std::set<std::string> currentPage, std::set<std::string> ids,
                                                       bool observationChanged) {
    bool wrote = false;
    for (size_t index = 0; index < windows_.size(); ++index) {
        const Saved& saved = windows_[index];
        if (!currentPage.contains(saved.window.id) || !ids.contains(saved.window.id)) continue;
        if (!offTarget(saved.window, saved.target)) continue;
        limited_ = true;
        if (saved.interaction != interaction_ || saved.corrections >= kMaxCorrections ||
            !(sources_.now() < saved.correctionUntil)) {
            continue;
        }
        if (!callbacks.stillValid() || callbacks.token.isCancelled()) throw platform::CancellationError();
        const uint64_t interaction = interaction_;
        const uint64_t space = sources_.space(display);
        if (!wrote) callbacks.beforeArrange();
        wrote = true;
        Saved& corrected = windows_[index];
        ++corrected.corrections;
        corrected.requested = corrected.target;
        const LayoutWindow window = corrected.window;
        const platform::Rect target = *corrected.target;
        window.setFrame(target);
        int agreeing = 0;
        for (int reads = 0; agreeing < kAgreement && reads < kWaitPolls; ++reads) {
            co_await sources_.pause(callbacks.token);
            if (restoring_ || !callbacks.stillValid() || callbacks.token.isCancelled() || sources_.space(display) != space) {
                throw platform::CancellationError();
            }
            if (interaction_ != interaction) {
                windows_[index].requested.reset();
                yieldToUser(display);
                co_return true;
            }
            const auto frame = window.frame();
            agreeing = frame && WindowLayoutPlan::same(*frame, target) ? agreeing + 1 : 0;
        }
        windows_[index].applied = window.frame();
        windows_[index].requested.reset();
    }
    limited_ = std::any_of(windows_.begin(), windows_.end(), [&](const Saved& saved) {
        return currentPage.contains(saved.window.id) && ids.contains(saved.window.id) && offTarget(saved.window, saved.target);
    });
    recordObservation(display);
    co_return wrote || observationChanged;
}

}  // namespace vantoro
