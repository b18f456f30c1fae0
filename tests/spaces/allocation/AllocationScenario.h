#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/sim/SimState.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {

// Display 1 with one ordinary desktop (current) and the regular app Editor
// with standard windows numbered 10, 20, 30, 40 and 50 on it. Accessibility
// is granted; nothing else runs but the Dock.
struct OneDesktopApp {
    uint64_t desktop = 0;
    int32_t editor = 0;
    uint64_t editorBirth = 0;
    std::vector<uint32_t> windows;

    Window window(uint32_t number) const { return Window{number, editor, editorBirth}; }

    static OneDesktopApp build(sim::SimState& state, std::vector<uint32_t> numbers = {10, 20, 30, 40, 50}) {
        OneDesktopApp s;
        std::erase_if(state.apps, [](const sim::RunningApp& app) { return app.bundleIdentifier != "com.apple.dock"; });
        state.windows.clear();
        state.permissions.accessibility = true;
        for (auto& display : state.displays) {
            if (display.id != 1) continue;
            auto& spaces = display.spaces;
            const auto first = std::find_if(spaces.begin(), spaces.end(),
                                            [](const sim::Space& space) { return space.type == sim::SpaceType::ordinary; });
            s.desktop = first->id;
            std::erase_if(spaces, [&](const sim::Space& space) { return space.id != s.desktop; });
        }
        state.setCurrentSpace(1, s.desktop);
        s.editor = SimScenario::addApp(state, "Editor");
        s.editorBirth = state.app(s.editor)->birth;
        for (uint32_t number : numbers) {
            state.nextWindowNumber = number;
            sim::Window window;
            window.ownerPid = s.editor;
            window.spaces = {s.desktop};
            window.frame = {100.0 + number, 80, 700, 500};
            window.subrole = "AXStandardWindow";
            window.tags = 0x1;  // an ordinary window's tag word: not shown on all Spaces
            s.windows.push_back(state.addWindow(window));
        }
        state.nextWindowNumber = 1000;
        state.setCurrentSpace(1, s.desktop);  // refreshes what is on screen
        return s;
    }
};

// A sticky-window qualification cached for this host, so that allocation
// qualifies from the cache instead of starting a calibration child.
inline void cacheStickyQualificationForThisHost() {
    const auto host = NativeQualifiedStickyProvider::currentHost();
    StickyHostQualification qualification = stickyEvidence().qualification;
    qualification.osBuild = host.osBuild;
    qualification.nativeSourceSHA256 = host.nativeSourceSHA256;
    StickyQualificationCache::write(qualification);
}

// The rule that counts the bridge's move calls without acting on any of them.
inline constexpr uint32_t kUncountedMoves = 1000;
inline void countBridgedMoves(sim::SimState& state) {
    SimScenario::addFault(state, "bridgedMovePerform", sim::FaultEffect::fail, nullptr, kUncountedMoves);
}
inline uint32_t bridgedMoves(const sim::SimState& state) {
    for (const auto& rule : state.faults) {
        if (rule.operation == "bridgedMovePerform") return kUncountedMoves - rule.skip;
    }
    return 0;
}

}  // namespace vantoro::testing
