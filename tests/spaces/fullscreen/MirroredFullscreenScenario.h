#pragma once

#include <unistd.h>

#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/FrontmostApplication.h"
#include "tests/spaces/fullscreen/FullscreenSourceScenario.h"

namespace vantoro::testing {

// The fullscreen source scenario after adaptation: display 1 mirrors the
// private display V (created by this process), which now carries every
// Space of the pair, the fullscreen Space S current among them.
class MirroredFullscreenTest : public FullscreenSourceTest {
protected:
    static constexpr uint32_t kPhysical = 1;
    // A Space the machine does not have: the source's once it has gone.
    static constexpr uint64_t kVanished = 987654;

    void SetUp() override {
        FullscreenSourceTest::SetUp();
        surface = simulatedMac().transact([](sim::SimState& state) {
            sim::Display display;
            display.name = "Vantoro Private Display";
            display.mode = {1512, 982, 3024, 1964, 1};
            display.virtualDisplay = sim::VirtualDisplayInfo{static_cast<int32_t>(::getpid()),
                                                             VTNativeSpaceBridge::processEpoch(::getpid()), 3840, 3840};
            const uint32_t id = state.addDisplay(display);
            state.configureDisplays({{kPhysical, id, {}, {}}});
            return id;
        });
    }

    NativeFullscreenCaptureSource::AdaptedDisplays displays() const { return {kPhysical, surface, surface, surface}; }

    // Another app, started in front of the source on its own desktop.
    int32_t activateOther() {
        return simulatedMac().transact([&](sim::SimState& state) {
            const int32_t other = SimScenario::addApp(state, "Other");
            SimScenario::addWindow(state, other, {s.desktop});
            state.activateApp(other);
            return other;
        });
    }
    void lockScreen() {
        change([](sim::SimState& state) {
            SimScenario::addFrontApp(state, platform::FrontmostApplication::kLoginWindow, "loginwindow",
                                     "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow");
            state.screenLocked = true;
        });
    }
    void showDesktop() {
        change([&](sim::SimState& state) { state.setCurrentSpace(surface, s.desktop); });
    }

    uint32_t surface = 0;
};

}  // namespace vantoro::testing
