#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/sim/Commands.h"
#include "platform/sim/DefaultMac.h"
#include "platform/machine/SimError.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::sim {
namespace {

using platform::DisplayChange;
using platform::Rect;

// The default Mac with Player's window W in native full screen on its own
// Space S, which display `owner` holds, and a windowed window of the same app
// on display 1's first desktop; a private virtual display V of 1280 by 720
// points is online beside display 1.
class FullScreenDisplayTest : public testing::VantoroTest {
protected:
    void build(uint32_t owner) {
        state = defaultMac();
        Display privateDisplay;
        privateDisplay.name = "Vantoro Private Display";
        privateDisplay.mode = {1280, 720, 1280, 720, 1};
        privateDisplay.virtualDisplay = VirtualDisplayInfo{1, 1, 3840, 2160};
        virtualDisplay = state.addDisplay(privateDisplay);
        player = testing::SimScenario::addApp(state, "Player");
        windowed = testing::SimScenario::addWindow(state, player, {state.display(1)->spaces.front().id}, kWindowed);
        const uint32_t shows = owner == 1 ? 1 : virtualDisplay;
        space = state.addSpace(owner == 1 ? 1 : virtualDisplay, SpaceType::fullscreen);
        window = testing::SimScenario::addWindow(state, player, {space}, state.display(shows)->bounds);
        for (auto& w : state.windows) {
            if (w.number == window) w.fullscreen = true;
        }
        state.setCurrentSpace(shows, space);
    }

    void mirror(uint32_t display, uint32_t of) {
        state.configureDisplays({DisplayChange{display, of, std::nullopt, std::nullopt}});
    }
    Rect frame(uint32_t number) const { return state.window(number)->frame; }

    static constexpr Rect kWindowed{200, 150, 600, 400};
    SimState state;
    uint32_t virtualDisplay = 0;
    int32_t player = 0;
    uint64_t space = 0;
    uint32_t window = 0;
    uint32_t windowed = 0;
};

TEST_F(FullScreenDisplayTest, AFullScreenWindowFillsTheDisplayThatShowsItAfterEachChangeWithItsAppsSpill) {
    build(1);
    Commands::run(state, {{"command", "setFullScreenSpill"}, {"pid", player}, {"right", 40}, {"bottom", 6}, {"changes", 1}});
    EXPECT_THROW(Commands::run(state, {{"command", "setFullScreenSpill"}, {"pid", 7}, {"right", 1}}), SimError);

    // Display 1 mirrors the private display, which now shows S: the app spills past it once.
    mirror(1, virtualDisplay);
    EXPECT_EQ(frame(window), (Rect{0, 0, 1320, 726}));
    EXPECT_EQ(frame(windowed), kWindowed);
    // The next change that resizes the display finds the app filling it exactly.
    state.configureDisplays(
        {DisplayChange{virtualDisplay, std::nullopt, std::nullopt, platform::DisplayMode{1280, 720, 1280, 720, 1}}});
    EXPECT_EQ(frame(window), (Rect{0, 0, 1320, 726})) << "the display kept its bounds";
    state.setVirtualDisplayModes(virtualDisplay, false, {{1512, 982}}, 60);
    EXPECT_EQ(frame(window), (Rect{0, 0, 1512, 982}));
    EXPECT_TRUE(state.fullScreenSpills.empty());

    // A spill of every change stays.
    state.setFullScreenSpill(FullScreenSpill{player, 10, 0, 0, 0, 0});
    state.setVirtualDisplayModes(virtualDisplay, false, {{1280, 720}}, 60);
    state.setVirtualDisplayModes(virtualDisplay, false, {{1344, 756}}, 60);
    EXPECT_EQ(frame(window), (Rect{-10, 0, 1354, 756}));
    EXPECT_EQ(state.fullScreenSpills.size(), 1u);
}

TEST_F(FullScreenDisplayTest, WhenTheMirrorEndsThePrivateDisplaysFullscreenSpacesPassToThePhysicalDisplay) {
    // The app went full screen while the private display was shown: its Space is the private display's.
    build(2);
    mirror(1, virtualDisplay);
    state.setCurrentSpace(virtualDisplay, space);
    ASSERT_EQ(state.displayOfSpace(space)->id, virtualDisplay);
    const uint64_t privateDesktop = state.display(virtualDisplay)->spaces.front().id;

    mirror(1, 0);
    EXPECT_TRUE(state.display(1)->space(space));
    EXPECT_FALSE(state.display(virtualDisplay)->space(space));
    EXPECT_EQ(state.display(1)->currentSpace, space);
    EXPECT_EQ(state.display(virtualDisplay)->currentSpace, privateDesktop);
    EXPECT_EQ(state.window(window)->spaces, std::set<uint64_t>{space});
    EXPECT_TRUE(state.window(window)->fullscreen);
    EXPECT_EQ(frame(window), state.display(1)->bounds);
    EXPECT_TRUE(state.window(window)->onScreen);

    // The release moves nothing more of it.
    state.removeDisplay(virtualDisplay);
    EXPECT_TRUE(state.display(1)->space(space));
    EXPECT_EQ(state.window(window)->spaces, std::set<uint64_t>{space});
    EXPECT_EQ(frame(window), (Rect{0, 0, 1512, 982}));
}

TEST_F(FullScreenDisplayTest, AGoneDisplaysFullscreenSpacesPassWithTheirWindowsToTheMainDisplay) {
    build(2);
    const uint64_t mainCurrent = state.display(1)->currentSpace;
    state.removeDisplay(virtualDisplay);
    EXPECT_TRUE(state.display(1)->space(space));
    EXPECT_EQ(state.display(1)->currentSpace, mainCurrent);
    EXPECT_EQ(state.window(window)->spaces, std::set<uint64_t>{space});
    EXPECT_TRUE(state.window(window)->fullscreen);
    EXPECT_EQ(frame(window), (Rect{0, 0, 1512, 982}));
    EXPECT_FALSE(state.window(window)->onScreen);
}

}  // namespace
}  // namespace vantoro::sim
