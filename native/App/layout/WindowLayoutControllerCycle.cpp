// The viewer's window cycle: native full screen, first half, second half,
// back where the cycle began.
#include <algorithm>
#include <exception>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"

namespace vantoro {
namespace {

RingPosition after(RingPosition position) {
    switch (position) {
        case RingPosition::rest: return RingPosition::fullScreen;
        case RingPosition::fullScreen: return RingPosition::firstHalf;
        case RingPosition::firstHalf: return RingPosition::secondHalf;
        case RingPosition::secondHalf: return RingPosition::rest;
    }
    return RingPosition::rest;
}

}  // namespace

// What one step knows of its window: as it was before the step, where its
// cycle stands, and what the step will record.
struct WindowLayoutController::CycleStep {
    LayoutWindow window;
    platform::Rect before;
    std::optional<bool> fullBefore;
    platform::Rect area;
    std::vector<platform::Rect> halves;
    Saved record;
    RingPosition position = RingPosition::rest;
    bool started = false;
    std::optional<platform::Rect> start;
    bool entered = false;
    bool exited = false;
};

QCoro::Task<WindowCycleOutcome> WindowLayoutController::cycleWindow(uint32_t display, std::optional<std::string> sourceWindow,
                                                                    Refused refused, StillValid stillValid) {
    if (!cycleGateOpen(stillValid)) co_return WindowCycleOutcome::busy;
    const auto list = sources_.visible(display);
    const auto focusedID = sources_.focused(display);
    const auto chosen = std::find_if(list.begin(), list.end(), [&](const LayoutWindow& w) { return w.id == focusedID; });
    if (focusedID && chosen == list.end()) co_return WindowCycleOutcome::fixed;
    if (list.empty()) co_return WindowCycleOutcome::none;
    CycleStep step;
    step.window = focusedID ? *chosen : list.front();
    step.fullBefore = step.window.fullScreen();
    if (refused(step.window.id)) co_return WindowCycleOutcome::fullscreen;
    if (step.fullBefore == true && sourceWindow == step.window.id) {
        pendingSourceExit_ = step.window;
        co_return WindowCycleOutcome::source;
    }
    const auto before = step.window.frame();
    if (!before) co_return WindowCycleOutcome::none;
    step.before = *before;
    step.area = sources_.bounds(display);
    step.halves = WindowLayoutPlan::frames(2, step.area);
    if (step.halves.size() != 2) co_return WindowCycleOutcome::none;

    const bool paged = record(step.window.id) != nullptr;
    if (const Saved* found = anyRecord(step.window.id)) {
        step.record = *found;
    } else {
        step.record.window = step.window;
        step.record.original = step.before;
    }
    const Saved& rec = step.record;
    if (rec.cycle != RingPosition::rest && rec.applied && WindowLayoutPlan::same(*rec.applied, step.before)) {
        step.position = rec.cycle;
        step.started = rec.startedFullScreen;
        step.start = rec.cycleStart;
        step.entered = rec.enteredFullScreen;
    } else {
        // A new cycle begins where the window is now; one moved since its last step starts afresh.
        step.start = step.before;
        step.started = step.fullBefore == true;
        if (step.started) {
            step.position = RingPosition::fullScreen;
        } else if (!paged && WindowLayoutPlan::same(step.before, step.halves[0])) {
            step.position = RingPosition::firstHalf;
        } else if (!paged && WindowLayoutPlan::same(step.before, step.halves[1])) {
            step.position = RingPosition::secondHalf;
        }
        step.entered = rec.cycle == RingPosition::rest && rec.enteredFullScreen;
    }
    step.exited = rec.exitedFullScreen;

    const StillValid gate = [this, stillValid] { return cycleGateOpen(stillValid); };
    // Named results throughout: GCC 12 mishandles temporaries inside co_await.
    const RingPosition next = after(step.position);
    WindowCycleOutcome outcome = WindowCycleOutcome::busy;
    if (next == RingPosition::fullScreen) {
        outcome = co_await fullScreenStep(step, gate);
    } else if (next != RingPosition::rest) {
        outcome = co_await halfStep(step, next, gate);
    } else if (step.start && !step.started && beganOnHalf(step)) {
        // A window whose cycle began on a half goes round to full screen again.
        outcome = co_await fullScreenStep(step, gate);
    } else {
        const platform::Rect destination = step.start.value_or(step.before);
        outcome = co_await returnStep(step, destination, gate);
    }
    co_return outcome;
}

bool WindowLayoutController::beganOnHalf(const CycleStep& step) {
    return WindowLayoutPlan::same(*step.start, step.halves[0]) || WindowLayoutPlan::same(*step.start, step.halves[1]);
}

bool WindowLayoutController::cycleGateOpen(const StillValid& stillValid) const { return !restoreInFlight_ && stillValid(); }

// Falls back to filling the usable area when native full screen is refused or not seen.
QCoro::Task<WindowCycleOutcome> WindowLayoutController::fullScreenStep(CycleStep& step, const StillValid& gate) {
    step.window.raise();
    bool observed = false;
    if (step.window.setFullScreen(true)) observed = co_await waitForFullScreen(step.window, true, gate);
    if (observed) {
        step.entered = true;
        co_return commitCycle(step, RingPosition::fullScreen);
    }
    step.window.setFrame(step.area);
    co_await checkFrame(step.window, step.area, gate);
    step.entered = false;
    co_return commitCycle(step, RingPosition::fullScreen);
}

QCoro::Task<WindowCycleOutcome> WindowLayoutController::halfStep(CycleStep& step, RingPosition next, const StillValid& gate) {
    if (step.window.fullScreen() == true) {
        if (!step.window.setFullScreen(false)) co_return WindowCycleOutcome::busy;
        const bool out = co_await waitForFullScreen(step.window, false, gate);
        if (!out) co_return WindowCycleOutcome::busy;
        step.exited = step.exited || step.started;
        step.window.raise();
        step.entered = false;
    }
    const platform::Rect& target = step.halves[next == RingPosition::firstHalf ? 0 : 1];
    step.window.setFrame(target);
    co_await checkFrame(step.window, target, gate);
    keepOnScreen(step.window, step.area);
    co_return commitCycle(step, next);
}

// Back to `destination`, and into full screen again when the cycle began there.
QCoro::Task<WindowCycleOutcome> WindowLayoutController::returnStep(CycleStep& step, platform::Rect destination,
                                                                   const StillValid& gate) {
    step.window.setFrame(destination);
    co_await checkFrame(step.window, destination, gate);
    if (!step.started) co_return commitCycle(step, RingPosition::rest);
    step.window.raise();
    if (!step.window.setFullScreen(true)) co_return WindowCycleOutcome::busy;
    const bool observed = co_await waitForFullScreen(step.window, true, gate);
    if (!observed) co_return WindowCycleOutcome::busy;
    step.exited = false;
    co_return commitCycle(step, RingPosition::fullScreen);
}

// True once the window reads `wanted`; an unreadable state counts as not yet.
QCoro::Task<bool> WindowLayoutController::waitForFullScreen(const LayoutWindow& window, bool wanted, StillValid gate) {
    if (window.fullScreen() == wanted) co_return true;
    for (int polls = 0; polls < kFullScreenPolls; ++polls) {
        if (!gate()) co_return false;
        try {
            co_await sources_.pause({});
        } catch (const std::exception&) {
            co_return false;
        }
        if (window.fullScreen() == wanted) co_return true;
    }
    co_return false;
}

// Waits, never failing, until four identical reads in a row end near `target`.
QCoro::Task<void> WindowLayoutController::checkFrame(const LayoutWindow& window, platform::Rect target, StillValid gate) {
    std::optional<platform::Rect> previous;
    int agreements = 0;
    for (int reads = 1; reads <= kWaitPolls; ++reads) {
        if (!gate()) co_return;
        try {
            co_await sources_.pause({});
        } catch (const std::exception&) {
            co_return;
        }
        const auto frame = window.frame();
        if (frame && previous) {
            agreements = *frame == *previous ? agreements + 1 : 0;
            if (agreements >= kAgreement && WindowLayoutPlan::same(*frame, target)) co_return;
        } else {
            agreements = 0;
        }
        previous = frame;
    }
}

WindowCycleOutcome WindowLayoutController::commitCycle(const CycleStep& step, RingPosition position) {
    if (restoreInFlight_) return WindowCycleOutcome::busy;
    const auto frame = step.window.frame();
    if (!frame) return WindowCycleOutcome::busy;
    Saved saved = step.record;
    saved.window = step.window;
    saved.applied = frame;
    saved.requested.reset();
    saved.target.reset();
    saved.correctionUntil = 0;
    saved.cycle = position;
    saved.cycleStart = position == RingPosition::rest ? std::nullopt : step.start;
    saved.startedFullScreen = step.started;
    saved.enteredFullScreen = step.entered;
    saved.exitedFullScreen = step.exited;
    storeRecord(std::move(saved));
    if (!WindowLayoutPlan::same(*frame, step.before)) return WindowCycleOutcome::changed;
    const auto fullAfter = step.window.fullScreen();
    const bool fullChanged = fullAfter ? fullAfter != step.fullBefore : step.fullBefore == true;
    return fullChanged ? WindowCycleOutcome::changed : WindowCycleOutcome::fixed;
}

// The record of a window in the pages, else among the cycled ones.
WindowLayoutController::Saved* WindowLayoutController::anyRecord(const std::string& id) {
    if (Saved* paged = record(id)) return paged;
    const auto found = std::find_if(cycled_.begin(), cycled_.end(), [&](const Saved& s) { return s.window.id == id; });
    return found == cycled_.end() ? nullptr : &*found;
}

// Replaces the window's record where it is; a window with none joins the cycled ones.
void WindowLayoutController::storeRecord(Saved saved) {
    if (Saved* existing = anyRecord(saved.window.id)) {
        *existing = std::move(saved);
        return;
    }
    cycled_.push_back(std::move(saved));
}

}  // namespace vantoro
