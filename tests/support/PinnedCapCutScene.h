#pragma once

#include <algorithm>
#include <cstdint>

#include "native/App/diagnostics/CompositionPinnedSource.h"
#include "platform/machine/AppAccessibility.h"
#include "platform/sim/SimState.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {

// The composition probe's pinned source on the simulated Mac: CapCut with
// the pinned pid and birth, its window with the pinned number in native
// fullscreen on a fullscreen Space with the pinned id (current on its
// display, CapCut in front), and one AXWindow/AXUnknown window of its own
// over it. That window is CapCut's main and focused window, as in the
// recorded incident: no standard window is selected, so the capture start
// finds no window its CapCut refresh may act on and takes the fullscreen
// window as its native fullscreen source. Nothing else runs but the Dock;
// screen recording and accessibility are allowed.
struct PinnedCapCutScene {
    uint64_t space = 0;
    int32_t capcut = 0;
    uint32_t source = 0;
    uint32_t auxiliary = 0;

    static PinnedCapCutScene build(sim::SimState& state, uint32_t display, platform::Rect frame,
                                   platform::Rect auxiliaryFrame) {
        const auto& pins = NativeFullscreenCompositionProbe::pinnedSource();
        PinnedCapCutScene s;
        std::erase_if(state.apps, [](const sim::RunningApp& app) { return app.bundleIdentifier != "com.apple.dock"; });
        state.windows.clear();
        state.permissions.accessibility = true;
        state.permissions.screenRecording = true;
        state.nextSpaceId = pins.space;
        s.space = state.addSpace(display, sim::SpaceType::fullscreen);
        state.nextPid = pins.pid;
        state.lastBirth = pins.birth - 1;
        s.capcut = SimScenario::addCapCut(state);
        state.nextWindowNumber = pins.window;
        s.source = SimScenario::addWindow(state, s.capcut, {s.space}, frame);
        for (auto& window : state.windows) window.fullscreen = true;
        s.auxiliary = SimScenario::addWindow(state, s.capcut, {s.space}, auxiliaryFrame, "AXUnknown");
        sim::AppAccessibility answers;
        answers.pid = s.capcut;
        answers.answers.push_back({0, "AXMainWindow", 0, {{"window", s.auxiliary}}, ""});
        state.setAccessibility(std::move(answers));
        state.setCurrentSpace(display, s.space);
        return s;
    }
};

}  // namespace vantoro::testing
