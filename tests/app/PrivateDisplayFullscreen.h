#pragma once

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>

#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/Clock.h"
#include "platform/mac/DisplayServices.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {

// The simulated Mac with display 1 at its 1512 x 982 scale-1 mode and the app
// Player (pid P) in front, alone but for the Dock, with its window W; the
// desktop adapter that will put display 1 into a mirror of the private
// display. Observations of W read the window server and accessibility as the
// capture does: W's frame by its exact read, the viewport as the bounds of the
// display that shows W's Space.
class PrivateDisplayFullscreenTest : public VantoroTest {
protected:
    static constexpr platform::Rect kDisplay{0, 0, 1512, 982};

    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([this](sim::SimState& state) {
            std::erase_if(state.apps, [](const sim::RunningApp& app) { return app.bundleIdentifier != "com.apple.dock"; });
            state.windows.clear();
            state.permissions.accessibility = true;
            state.configureDisplays({platform::DisplayChange{1, std::nullopt, std::nullopt, *state.display(1)->modeWithID(5)}});
            player =
                SimScenario::addFrontApp(state, "com.example.Player", "Player", "/Applications/Player.app/Contents/MacOS/Player");
            birth = state.app(player)->birth;
            window = SimScenario::addWindow(state, player, {state.display(1)->currentSpace}, {100, 100, 800, 600});
        });
        adapter.emplace();
    }

    void TearDown() override {
        adapter.reset();
        VantoroTest::TearDown();
    }

    // W goes into native full screen on a Space of its own that `display`
    // holds, filling the display that shows it, and that Space is shown.
    void enterFullScreenOn(uint32_t display) {
        simulatedMac().transact([&](sim::SimState& state) {
            space = state.addSpace(display, sim::SpaceType::fullscreen);
            const sim::Display* shows = state.displayOfSpace(space);
            for (auto& w : state.windows) {
                if (w.number != window) continue;
                w.spaces = {space};
                w.frame = shows->bounds;
                w.fullscreen = true;
            }
            state.setCurrentSpace(shows->id, space);
        });
    }

    // From now on W reaches past its display after each change, as `spill` says.
    void spill(sim::FullScreenSpill spill) {
        spill.pid = player;
        simulatedMac().transact([&](sim::SimState& state) { state.setFullScreenSpill(spill); });
    }

    bool adapt(int64_t width, int64_t height, int64_t scale) {
        return runTask(adapter->adaptWithWidth(uint64_t(width), uint64_t(height), uint64_t(scale)));
    }

    // The backing scale the private display has.
    int64_t privateScale() const {
        const auto mode = platform::DisplayServices::currentMode(adapter->displayID());
        return mode && mode->pointWidth > 0 ? mode->pixelWidth / mode->pointWidth : 0;
    }

    NativeFullscreenSource source() const { return NativeFullscreenSource{Window{window, player, birth}, space}; }

    NativeFullscreenObservation observe() const {
        const Rect frame = NativeFullscreenCaptureSource::exactRead(source());
        return NativeFullscreenObservation{source(), frame, viewportOfSource(), true, false};
    }

    Rect viewportOfSource() const {
        NativeSpaceAdapter reader(NativeSpacePolicy::ownerQualification, std::nullopt);
        for (const Space& listed : reader.rawSpaces()) {
            if (listed.id != space) continue;
            const auto bounds = platform::DisplayServices::bounds(listed.display);
            if (!bounds) break;
            return Rect{bounds->x, bounds->y, bounds->width, bounds->height};
        }
        throw std::runtime_error("no display shows the source's Space");
    }

    platform::Rect windowFrame() const { return simulatedMac().read().window(window)->frame; }

    static QCoro::Task<void> pause() { co_await platform::Clock::current().pause(std::chrono::milliseconds(100)); }

    int32_t player = 0;
    uint64_t birth = 0;
    uint32_t window = 0;
    uint64_t space = 0;
    std::optional<VTDesktopAdapter> adapter;
};

}  // namespace vantoro::testing
