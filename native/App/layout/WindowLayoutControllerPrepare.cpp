// A capture start's layout: windows out of native full screen, the display
// adapted, the page arranged on it.
#include <algorithm>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "native/App/pairing/MacError.h"

namespace vantoro {
namespace {

// Pauses a window may take to settle out of full screen.
constexpr int kExitPauses = 40;
// Steady reads in a row, after the first, that make an exit settled.
constexpr int kExitSteadyReads = 4;
// Growth passes for a single oversized window.
constexpr int kGrowthPasses = 2;

const char* const kExitRefused = "Exit full screen in the active app, then connect again. Your desktop has not been resized.";
const char* const kStillChanging = "The full-screen app is still changing desktops. Exit full screen, then reconnect.";
const char* const kSourceMissing =
    "The original full-screen app is not visible after adapting the display. Capture stopped before arranging another "
    "app. Reconnect when the app is ready.";

bool listed(const std::vector<LayoutWindow>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const LayoutWindow& w) { return w.id == id; });
}

}  // namespace

QCoro::Task<void> WindowLayoutController::prepare(uint32_t display, StillValid stillValid,
                                                  std::optional<uint64_t> interactionEpoch, platform::CancellationToken token) {
    const uint64_t epoch = interactionEpoch.value_or(interaction_);
    const bool hadRecords = !windows_.empty();
    restoring_ = false;
    if (!hadRecords) spaceUnavailable_ = false;
    try {
        for (const auto& window : sources_.visible(display)) {
            if (window.fullScreen() != true) continue;
            if (!stillValid()) throw platform::CancellationError();
            const auto frame = window.frame();
            if (!frame) throw platform::CancellationError();
            if (epoch != interaction_) throw LocalInputSeen{};
            const std::optional<Saved> before = saveFullScreenWindow(window, *frame);
            if (!window.setFullScreen(false)) throw MacError::message(kExitRefused);
            Saved& leaving = *record(window.id);
            leaving.exitedFullScreen = true;
            leaving.uncertainExit = true;
            leaving.requested.reset();
            if (epoch != interaction_) throw LocalInputSeen{};
            const auto left = window.frame();
            if (epoch != interaction_) throw LocalInputSeen{};
            record(window.id)->applied = left;
            const platform::Rect settled = co_await settleExit(display, window, stillValid, epoch, token);
            Saved& saved = *record(window.id);
            // A window this capture already took out of full screen, untouched
            // by the user since, keeps the original of its first exit.
            const bool keepOriginal = before && before->exitedFullScreen && saved.interaction == interaction_;
            const bool sameAsApplied = before && before->applied && WindowLayoutPlan::same(*before->applied, settled);
            if (!before || (!keepOriginal && !sameAsApplied)) saved.original = settled;
            saved.applied = settled;
            saved.uncertainExit = false;
        }
        if (!stillValid()) throw platform::CancellationError();
        if (epoch != interaction_) throw LocalInputSeen{};
    } catch (const LocalInputSeen&) {
        yieldToUser(display);
        co_return;
    }
    saveVisibleWindows(display);
    if (hadRecords) co_return;
    std::vector<std::string> ids;
    for (const auto& saved : windows_) ids.push_back(saved.window.id);
    pages_ = WindowLayoutPlan::pages(ids);
    page_ = 0;
}

// The window's record as it stood before this preparation; a window without
// one gets a new record with `frame` as its original (kept whatever happens
// next) and the answer is nothing.
std::optional<WindowLayoutController::Saved> WindowLayoutController::saveFullScreenWindow(const LayoutWindow& window,
                                                                                          const platform::Rect& frame) {
    if (const Saved* found = record(window.id)) return *found;
    Saved saved;
    saved.window = window;
    saved.original = frame;
    windows_.push_back(std::move(saved));
    return std::nullopt;
}

// Waits until the window reads out of full screen, stays listed and keeps
// one frame for kExitSteadyReads reads after the first; answers that frame.
QCoro::Task<platform::Rect> WindowLayoutController::settleExit(uint32_t display, const LayoutWindow& window,
                                                               const StillValid& stillValid, uint64_t epoch,
                                                               platform::CancellationToken token) {
    std::optional<platform::Rect> previous;
    int steady = 0;
    for (int pauses = 1;; ++pauses) {
        co_await sources_.pause(token);
        if (!stillValid()) throw platform::CancellationError();
        if (epoch != interaction_) throw LocalInputSeen{};
        const auto frame = window.frame();
        const bool out = window.fullScreen() == false;
        const bool steadyRead =
            out && frame && previous && WindowLayoutPlan::same(*previous, *frame) && listed(sources_.visible(display), window.id);
        steady = steadyRead ? steady + 1 : 0;
        previous = frame;
        if (steady >= kExitSteadyReads) break;
        if (pauses >= kExitPauses) throw MacError::message(kStillChanging);
    }
    const auto settled = window.frame();
    if (!settled) throw MacError::message(kStillChanging);
    co_return *settled;
}

// Every listed window without a record and with a readable frame is saved
// with that frame as its original.
void WindowLayoutController::saveVisibleWindows(uint32_t display) {
    for (const auto& window : sources_.visible(display)) {
        if (!record(window.id)) saveOriginal(window);
    }
}

QCoro::Task<AdaptedDisplay> WindowLayoutController::adaptAndArrange(uint32_t display, int currentScale, int requestedScale,
                                                                    uint64_t epoch, StillValid stillValid,
                                                                    ExpandToFit expandToFit, Adapt adapt,
                                                                    platform::CancellationToken token) {
    AdaptedDisplay current{display, currentScale};
    std::optional<std::string> source;
    for (const auto& window : sources_.visible(display)) {
        if (window.fullScreen() != true) continue;
        source = window.id;
        break;
    }
    if (!proceed(current.display, epoch, stillValid, token)) co_return current;
    co_await prepare(display, stillValid, epoch, token);
    if (!proceed(current.display, epoch, stillValid, token)) co_return current;
    current = co_await adapt(requestedScale);
    if (!proceed(current.display, epoch, stillValid, token)) co_return current;
    co_await arrangeAdapted(current, source, stillValid, epoch, token);
    if (!proceed(current.display, epoch, stillValid, token)) co_return current;
    // A pair that does not fit at scale 2 may fit at scale 1; tried once.
    if (current.scale == 2 && limited_) {
        current = co_await adapt(1);
        if (!proceed(current.display, epoch, stillValid, token)) co_return current;
        co_await arrangeAdapted(current, source, stillValid, epoch, token);
    }
    for (int pass = 0; expandToFit && current.scale == 1 && pass < kGrowthPasses; ++pass) {
        if (token.isCancelled() || !stillValid()) throw platform::CancellationError();
        if (interaction_ != epoch) {
            yieldToUser(current.display);
            co_return current;
        }
        const auto growth = ownedSingleWindowGrowth(current.display);
        if (!growth || !(*growth > 1)) break;
        const auto grown = co_await expandToFit(*growth);
        if (!grown) break;
        current = *grown;
        if (token.isCancelled() || !stillValid()) throw platform::CancellationError();
        if (interaction_ != epoch) {
            yieldToUser(current.display);
            co_return current;
        }
        co_await arrangeAdapted(current, source, stillValid, epoch, token);
    }
    proceed(current.display, epoch, stillValid, token);
    co_return current;
}

// Throws when the start no longer counts; false (the layout yielded) once local input was seen.
bool WindowLayoutController::proceed(uint32_t display, uint64_t epoch, const StillValid& stillValid,
                                     platform::CancellationToken token) {
    if (token.isCancelled() || !stillValid()) throw platform::CancellationError();
    if (interaction_ == epoch) return true;
    yieldToUser(display);
    return false;
}

void WindowLayoutController::requireSource(uint32_t display, const std::optional<std::string>& source) const {
    if (source && !listed(sources_.visible(display), *source)) throw MacError::message(kSourceMissing);
}

QCoro::Task<void> WindowLayoutController::arrangeAdapted(AdaptedDisplay current, const std::optional<std::string>& source,
                                                         const StillValid& stillValid, uint64_t epoch,
                                                         platform::CancellationToken token) {
    requireSource(current.display, source);
    co_await arrange(current.display, stillValid, epoch, source, token);
}

}  // namespace vantoro
