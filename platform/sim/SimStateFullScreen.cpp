// Native full screen: a window's own Space and the animation into and out of it.
#include <algorithm>
#include <string>

#include "platform/machine/SimError.h"
#include "platform/sim/SimState.h"

namespace vantoro::sim {
namespace {

platform::Rect between(const platform::Rect& from, const platform::Rect& to, double share) {
    const auto mix = [share](double a, double b) { return a + (b - a) * share; };
    return {mix(from.x, to.x), mix(from.y, to.y), mix(from.width, to.width), mix(from.height, to.height)};
}

// `count` steps; timed ones kFullScreenStepMilliseconds apart from `now`,
// those that come by reads at time 0.
std::vector<FullScreenStep> animation(const platform::Rect& from, const platform::Rect& to, uint64_t space, bool entering,
                                      int64_t now, uint32_t reads) {
    const int count = reads > 0 ? static_cast<int>(reads) : kFullScreenSteps;
    std::vector<FullScreenStep> steps;
    for (int step = 1; step <= count; ++step) {
        const double share = static_cast<double>(step) / count;
        // Entering reads full screen once the window fills the display; leaving, from the first frame out.
        const bool fullscreen = entering && step == count;
        const int64_t at = reads > 0 ? 0 : now + step * kFullScreenStepMilliseconds;
        steps.push_back({at, between(from, to, share), space, fullscreen});
    }
    return steps;
}

[[noreturn]] void refuse(const std::string& why) { throw SimError(SimError::Case::invalid, why); }

}  // namespace

bool SimState::animatingFullScreen(uint32_t number) const {
    return std::any_of(nativeFullScreens.begin(), nativeFullScreens.end(),
                       [&](const NativeFullScreen& record) { return record.window == number && !record.steps.empty(); });
}

void SimState::holdFullScreenFrame(uint32_t number) {
    const Window& window = requireWindow(number);
    for (auto& record : nativeFullScreens) {
        if (record.window != number) continue;
        for (auto& step : record.steps) step.frame = window.frame;
    }
}

void SimState::requestNativeFullScreen(uint32_t number, bool on, int64_t now, uint32_t reads) {
    Window& window = requireWindow(number);
    const std::string name = "window " + std::to_string(number);
    if (animatingFullScreen(number)) refuse(name + " is still changing full screen");
    if (window.minimized) refuse(name + " is minimized");
    if (window.fullscreen == on) return;
    if (window.spaces.empty()) refuse(name + " is on no Space");
    const uint64_t from = *window.spaces.begin();
    const Display* shown = displayOfSpace(from);
    const auto owner = std::find_if(displays.begin(), displays.end(), [&](const Display& d) { return d.space(from); });
    if (!shown || owner == displays.end()) refuse(name + " is on no Space of a display");
    auto record = std::find_if(nativeFullScreens.begin(), nativeFullScreens.end(),
                               [&](const NativeFullScreen& r) { return r.window == number; });
    if (on) {
        const platform::Rect filled = shown->bounds;
        const platform::Rect before = window.frame;
        const uint64_t own = addSpace(owner->id, SpaceType::fullscreen);
        if (record != nativeFullScreens.end()) nativeFullScreens.erase(record);
        nativeFullScreens.push_back({number, own, from, before, animation(before, filled, own, true, now, reads), reads > 0});
        return;
    }
    if (record == nativeFullScreens.end()) {
        // Put into full screen by a scenario: it returns to the first desktop of its display, at its frame.
        const auto desktop = std::find_if(owner->spaces.begin(), owner->spaces.end(),
                                          [](const Space& space) { return space.type == SpaceType::ordinary; });
        if (desktop == owner->spaces.end()) refuse("display " + std::to_string(owner->id) + " has no desktop");
        nativeFullScreens.push_back({number, from, desktop->id, window.frame, {}, false});
        record = std::prev(nativeFullScreens.end());
    }
    record->steps = animation(window.frame, record->returnFrame, record->returnSpace, false, now, reads);
    record->byReads = reads > 0;
}

// A fullscreen Space no window is left on goes away; a display that showed it
// shows the desktop the window went back to.
void SimState::removeFullScreenSpace(uint64_t space, uint64_t returnSpace) {
    if (std::any_of(windows.begin(), windows.end(), [&](const Window& w) { return w.spaces.contains(space); })) return;
    for (auto& display : displays) {
        std::erase_if(display.spaces, [&](const Space& s) { return s.id == space && s.type == SpaceType::fullscreen; });
    }
    for (auto& display : displays) {
        if (display.currentSpace == space) display.currentSpace = returnSpace;
    }
}

bool SimState::nativeFullScreenDue(int64_t now) const {
    return std::any_of(nativeFullScreens.begin(), nativeFullScreens.end(), [&](const NativeFullScreen& record) {
        return !record.byReads && !record.steps.empty() && record.steps.front().at <= now;
    });
}

bool SimState::fullScreenAdvancesOnRead(uint32_t number) const {
    return std::any_of(nativeFullScreens.begin(), nativeFullScreens.end(), [&](const NativeFullScreen& record) {
        return record.window == number && record.byReads && !record.steps.empty();
    });
}

// Applies the record's next step; false when its window is gone.
bool SimState::applyFullScreenStep(NativeFullScreen& record) {
    const FullScreenStep step = record.steps.front();
    record.steps.erase(record.steps.begin());
    const auto window = std::find_if(windows.begin(), windows.end(), [&](const Window& w) { return w.number == record.window; });
    if (window == windows.end()) {
        record.steps.clear();
        return false;
    }
    window->frame = step.frame;
    window->fullscreen = step.fullscreen;
    if (window->spaces != std::set<uint64_t>{step.space}) {
        window->spaces = {step.space};
        if (Display* shown = const_cast<Display*>(displayOfSpace(step.space))) shown->currentSpace = step.space;
    }
    return true;
}

void SimState::advanceNativeFullScreen(int64_t now) {
    advanceNativeFullScreenWhere([now](const NativeFullScreen& record) { return !record.byReads && record.steps.front().at <= now; });
}

void SimState::advanceNativeFullScreenOnRead(uint32_t number) {
    bool stepped = false;
    advanceNativeFullScreenWhere([&](const NativeFullScreen& record) {
        if (stepped || !record.byReads || record.window != number) return false;
        stepped = true;
        return true;
    });
}

// Applies steps while `due` says the record's next one is due, then ends the
// records whose window is back on its desktop (or gone).
void SimState::advanceNativeFullScreenWhere(const std::function<bool(const NativeFullScreen&)>& due) {
    std::vector<NativeFullScreen> ended;
    for (auto& record : nativeFullScreens) {
        while (!record.steps.empty() && due(record)) {
            if (!applyFullScreenStep(record)) break;
        }
        const Window* window = this->window(record.window);
        if (record.steps.empty() && (!window || !window->fullscreen)) ended.push_back(record);
    }
    std::erase_if(nativeFullScreens,
                  [&](const NativeFullScreen& record) { return std::find(ended.begin(), ended.end(), record) != ended.end(); });
    for (const auto& record : ended) removeFullScreenSpace(record.space, record.returnSpace);
    refreshOnScreen();
}

}  // namespace vantoro::sim
