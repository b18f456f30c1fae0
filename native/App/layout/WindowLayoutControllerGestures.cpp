// The windows cycling moved: the source window's exit from full screen,
// their halves laid again, and what the capture stop undoes.
#include <algorithm>
#include <array>
#include <exception>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"

namespace vantoro {
namespace {

// Pauses after the source window left full screen, for its app to settle.
constexpr int kSourceSettlePauses = 5;
// Pauses after a half written a second time.
constexpr int kRewritePauses = 6;

bool atApplied(const LayoutWindow& window, const std::optional<platform::Rect>& applied) {
    const auto frame = applied ? window.frame() : std::nullopt;
    return frame && WindowLayoutPlan::same(*frame, *applied);
}

}  // namespace

std::optional<std::string> WindowLayoutController::pendingSourceExit() const {
    if (!pendingSourceExit_) return std::nullopt;
    return pendingSourceExit_->id;
}

// Pauses `count` times; a pause that throws ends the wait early.
QCoro::Task<void> WindowLayoutController::pausePolls(int count) {
    try {
        for (int pause = 0; pause < count; ++pause) co_await sources_.pause({});
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> WindowLayoutController::performPendingSourceExit() {
    if (!pendingSourceExit_) co_return;
    const LayoutWindow window = *pendingSourceExit_;
    pendingSourceExit_.reset();
    const auto start = window.frame();
    if (!start || !window.setFullScreen(false)) co_return;
    for (int pauses = 0; window.fullScreen() != false; ++pauses) {
        if (pauses == kFullScreenPolls || restoreInFlight_) co_return;
        try {
            co_await sources_.pause({});
        } catch (const std::exception&) {
            co_return;
        }
    }
    window.raise();
    co_await pausePolls(kSourceSettlePauses);

    Saved saved;
    if (const Saved* found = anyRecord(window.id)) {
        saved = *found;
    } else {
        saved.window = window;
        saved.original = *start;
    }
    if (saved.enteredFullScreen) {
        // Cycling had put it into full screen: its cycle keeps where it began.
        saved.enteredFullScreen = false;
    } else {
        saved.startedFullScreen = true;
        saved.exitedFullScreen = true;
        saved.cycleStart = start;
    }
    saved.cycle = RingPosition::firstHalf;
    storeRecord(std::move(saved));
}

QCoro::Task<void> WindowLayoutController::reapplyGestureWindows(uint32_t display) {
    const auto halves = WindowLayoutPlan::frames(2, sources_.bounds(display));
    if (halves.size() != 2) co_return;
    const std::array<std::vector<Saved>*, 2> lists{&windows_, &cycled_};
    for (auto* list : lists) {
        const size_t count = list->size();
        for (size_t index = 0; index < count; ++index) {
            const bool listUnchanged = co_await placeOnHalf(*list, index, halves, display);
            if (!listUnchanged) co_return;
        }
    }
}

// False when the list changed under the step, which ends the reapply.
QCoro::Task<bool> WindowLayoutController::placeOnHalf(std::vector<Saved>& list, size_t index,
                                                      const std::vector<platform::Rect>& halves, uint32_t display) {
    if (index >= list.size()) co_return false;
    const RingPosition position = list[index].cycle;
    if (position != RingPosition::firstHalf && position != RingPosition::secondHalf) co_return true;
    const LayoutWindow window = list[index].window;
    if (window.fullScreen() == true) co_return true;
    const platform::Rect& target = halves[position == RingPosition::firstHalf ? 0 : 1];
    window.setFrame(target);
    const StillValid always = [] { return true; };
    co_await checkFrame(window, target, always);
    const auto frame = window.frame();
    if (frame && !WindowLayoutPlan::same(*frame, target)) {
        window.setFrame(target);
        co_await pausePolls(kRewritePauses);
    }
    keepOnScreen(window, sources_.bounds(display));
    if (index >= list.size() || list[index].window.id != window.id) co_return false;
    Saved& placed = list[index];
    placed.applied = window.frame();
    placed.requested.reset();
    placed.target.reset();
    placed.correctionUntil = 0;
    co_return true;
}

QCoro::Task<void> WindowLayoutController::leaveGestureFullScreen(std::optional<std::string> except) {
    const std::array<std::vector<Saved>*, 2> lists{&windows_, &cycled_};
    for (auto* list : lists) {
        for (size_t index = 0; index < list->size(); ++index) {
            Saved& saved = (*list)[index];
            if (!saved.enteredFullScreen || saved.window.id == except || saved.window.fullScreen() != true) continue;
            saved.enteredFullScreen = false;
            const LayoutWindow window = saved.window;
            if (!window.setFullScreen(false)) continue;
            for (int pauses = 0; window.fullScreen() != false && pauses < kFullScreenPolls; ++pauses) {
                try {
                    co_await sources_.pause({});
                } catch (const std::exception&) {
                    break;
                }
            }
            if (window.fullScreen() != false) continue;
            // The window server may still be animating it back: where it comes
            // to rest is what tells the restore that nobody touched it since.
            co_await awaitRest(window);
            if (index < list->size() && (*list)[index].window.id == window.id) (*list)[index].applied = window.frame();
        }
    }
}

// Waits until four reads in a row agree exactly, at most kWaitPolls pauses.
QCoro::Task<void> WindowLayoutController::awaitRest(const LayoutWindow& window) {
    auto previous = window.frame();
    int agreements = 0;
    for (int pauses = 0; agreements < kAgreement && pauses < kWaitPolls; ++pauses) {
        try {
            co_await sources_.pause({});
        } catch (const std::exception&) {
            co_return;
        }
        const auto frame = window.frame();
        agreements = frame && frame == previous ? agreements + 1 : 0;
        previous = frame;
    }
}

QCoro::Task<void> WindowLayoutController::restoreGestureWindows(std::optional<std::string> except,
                                                                std::optional<std::string> leftSource) {
    for (auto& saved : cycled_) {
        if (!saved.exitedFullScreen || saved.window.id == except) continue;
        if (saved.window.id != leftSource && !atApplied(saved.window, saved.applied)) continue;
        saved.window.setFrame(saved.original);
        saved.returnToFullScreen = true;
        saved.applied = saved.window.frame().value_or(saved.original);
    }
    std::vector<Saved> others;
    std::erase_if(cycled_, [&](const Saved& saved) {
        if (saved.window.id == except || saved.exitedFullScreen) return false;
        others.push_back(saved);
        return true;
    });
    for (const auto& saved : others) {
        if (!atApplied(saved.window, saved.applied)) continue;
        saved.window.setFrame(saved.original);
        for (int reads = 1; reads <= kWaitPolls; ++reads) {
            const auto frame = saved.window.frame();
            if (frame && WindowLayoutPlan::same(*frame, saved.original)) break;
            try {
                co_await sources_.pause({});
            } catch (const std::exception&) {
                break;
            }
        }
    }
}

QCoro::Task<void> WindowLayoutController::returnExitedToFullScreen() {
    std::vector<LayoutWindow> marked;
    for (const auto& saved : cycled_) {
        if (saved.returnToFullScreen) marked.push_back(saved.window);
    }
    cycled_.clear();
    for (const auto& window : marked) {
        if (window.fullScreen() != false) continue;
        window.raise();
        if (!window.setFullScreen(true)) continue;
        for (int reads = 1; window.fullScreen() != true && reads < kFullScreenPolls; ++reads) {
            try {
                co_await sources_.pause({});
            } catch (const std::exception&) {
                break;
            }
        }
    }
}

}  // namespace vantoro
