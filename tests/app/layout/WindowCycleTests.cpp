#include <gtest/gtest.h>

#include <chrono>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using platform::Rect;
using testing::LayoutMac;
using testing::runTask;
using Outcome = WindowCycleOutcome;

class WindowCycleTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        mac_.emplace(simulatedMac());
    }
    LayoutMac& mac() { return *mac_; }
    void idle(std::chrono::milliseconds duration = std::chrono::milliseconds(400)) { runTask(clock().pause(duration)); }

    Outcome cycle(
        std::optional<std::string> source = std::nullopt, WindowLayoutController::Refused refused = {},
        WindowLayoutController::StillValid stillValid = [] { return true; }) {
        if (!refused) refused = [](const std::string&) { return false; };
        return runTask(controller_.cycleWindow(LayoutMac::kDisplay, std::move(source), refused, stillValid));
    }
    void arrangeAlone() {
        runTask(controller_.prepare(
            LayoutMac::kDisplay, [] { return true; }, std::nullopt));
        runTask(controller_.arrange(
            LayoutMac::kDisplay, [] { return true; }, std::nullopt, std::nullopt));
    }
    bool same(uint32_t window, const Rect& frame) { return WindowLayoutPlan::same(mac().window(window).frame, frame); }

    static constexpr Rect kDisplayBounds{0, 0, 1512, 982};
    std::optional<LayoutMac> mac_;
    WindowLayoutController controller_;
};

TEST_F(WindowCycleTest, FourRequestsTakeAWindowAloneOnItsPageRoundTheRing) {
    const uint32_t a = mac().openWindow(mac().addApp("Editor"));
    arrangeAlone();
    ASSERT_TRUE(same(a, LayoutMac::kUsable));

    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_TRUE(mac().window(a).fullscreen);
    EXPECT_EQ(mac().window(a).frame, kDisplayBounds);
    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_FALSE(mac().window(a).fullscreen);
    EXPECT_TRUE(same(a, LayoutMac::kLeft));
    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_TRUE(same(a, LayoutMac::kRight));
    // Back where its cycle began: the whole area, not full screen.
    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_FALSE(mac().window(a).fullscreen);
    EXPECT_TRUE(same(a, LayoutMac::kUsable));
}

TEST_F(WindowCycleTest, RequestsThatMoveNothingAreAnsweredWithTheirReason) {
    EXPECT_EQ(cycle(), Outcome::none);

    const int32_t app = mac().addApp("Tools");
    const uint32_t narrow = mac().openWindow(app, {100, 100, 160, 300});
    mac().focus(narrow);
    EXPECT_EQ(cycle(), Outcome::fixed);

    const uint32_t player = mac().openWindow(mac().addApp("Player"));
    mac().focus(player);
    const Rect before = mac().window(player).frame;
    EXPECT_EQ(cycle(std::nullopt, [&](const std::string& id) { return id == mac().id(player); }), Outcome::fullscreen);
    EXPECT_EQ(cycle(std::nullopt, {}, [] { return false; }), Outcome::busy);
    EXPECT_EQ(mac().window(player).frame, before);

    mac().requestFullScreen(player);
    idle();
    EXPECT_EQ(cycle(mac().id(player)), Outcome::source);
    EXPECT_EQ(controller_.pendingSourceExit(), mac().id(player));
    EXPECT_TRUE(mac().window(player).fullscreen);

    // While the capture stop restores the windows, nothing is cycled.
    std::optional<Outcome> duringRestore;
    runTask(controller_.restore([&]() -> QCoro::Task<void> {
        duringRestore = co_await controller_.cycleWindow(
            LayoutMac::kDisplay, std::nullopt, [](const std::string&) { return false; }, [] { return true; });
    }));
    EXPECT_EQ(duringRestore, Outcome::busy);
}

TEST_F(WindowCycleTest, AWindowThatBeganInFullScreenGoesToBothHalvesAndBackIntoFullScreen) {
    const uint32_t player = mac().openWindow(mac().addApp("Player"));
    mac().requestFullScreen(player);
    idle();
    mac().focus(player);

    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_FALSE(mac().window(player).fullscreen);
    EXPECT_TRUE(same(player, LayoutMac::kLeft));
    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_TRUE(same(player, LayoutMac::kRight));
    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_TRUE(mac().window(player).fullscreen);
    EXPECT_EQ(mac().window(player).frame, kDisplayBounds);
}

TEST_F(WindowCycleTest, AnAppThatRefusesFullScreenHasItsWindowFillTheUsableArea) {
    const uint32_t a = mac().openWindow(mac().addApp("Editor"));
    mac().focus(a);
    mac().change([](sim::SimState& state) { testing::SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::fail); });
    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_FALSE(mac().window(a).fullscreen);
    EXPECT_TRUE(same(a, LayoutMac::kUsable));
    // Its ring stands at full screen: the next request takes the first half.
    EXPECT_EQ(cycle(), Outcome::changed);
    EXPECT_TRUE(same(a, LayoutMac::kLeft));
}

TEST_F(WindowCycleTest, TheSourceWindowLeavesFullScreenOnRequestAndTheFullScreenCleanupPutsItBack) {
    const uint32_t player = mac().openWindow(mac().addApp("Player"), {200, 150, 600, 400});
    mac().requestFullScreen(player);
    idle();
    mac().focus(player);
    const std::string source = mac().id(player);
    ASSERT_EQ(cycle(source), Outcome::source);

    runTask(controller_.performPendingSourceExit());
    EXPECT_FALSE(controller_.pendingSourceExit());
    EXPECT_FALSE(mac().window(player).fullscreen);
    runTask(controller_.reapplyGestureWindows(LayoutMac::kDisplay));
    EXPECT_TRUE(same(player, LayoutMac::kLeft));

    // The normal stop leaves the source alone.
    runTask(controller_.leaveGestureFullScreen(source));
    runTask(controller_.restoreGestureWindows(source, std::nullopt));
    EXPECT_TRUE(same(player, LayoutMac::kLeft));

    // The full-screen cleanup puts it back even though the user moved it.
    mac().change([&](sim::SimState& state) { state.userDragWindow(player, {300, 300, 600, 400}); });
    runTask(controller_.leaveGestureFullScreen(std::nullopt));
    runTask(controller_.restoreGestureWindows(std::nullopt, source));
    runTask(controller_.returnExitedToFullScreen());
    idle();
    EXPECT_TRUE(mac().window(player).fullscreen);
    EXPECT_EQ(mac().window(player).frame, kDisplayBounds);
}

}  // namespace
}  // namespace vantoro
