#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "native/App/layout/NativeLayoutWindows.h"
#include "native/App/layout/WindowLayoutController.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using platform::Rect;
using testing::LayoutMac;

class NativeLayoutWindowsTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        mac_.emplace(simulatedMac());
        app_ = mac_->addApp("Editor");
    }

    std::vector<std::string> visibleIds() {
        std::vector<std::string> ids;
        for (const auto& window : NativeLayoutWindows::visible(LayoutMac::kDisplay)) ids.push_back(window.id);
        return ids;
    }
    sim::Window& windowIn(sim::SimState& state, uint32_t number) {
        return *std::find_if(state.windows.begin(), state.windows.end(), [&](auto& w) { return w.number == number; });
    }

    std::optional<LayoutMac> mac_;
    int32_t app_ = 0;
};

TEST_F(NativeLayoutWindowsTest, OnlyArrangeableWindowsAreListed) {
    struct Case {
        const char* what;
        Rect frame;
        std::function<void(sim::Window&)> setUp;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"161 by 121", {0, 100, 161, 121}, {}, true},
        {"160 wide", {0, 100, 160, 500}, {}, false},
        {"120 tall", {0, 100, 500, 120}, {}, false},
        {"partly on the display", {1400, 100, 500, 400}, {}, true},
        {"beside the display", {1600, 100, 500, 400}, {}, false},
        {"minimized", {0, 100, 500, 400}, [](sim::Window& w) { w.minimized = true; }, false},
        {"a dialog", {0, 100, 500, 400}, [](sim::Window& w) { w.subrole = "AXDialog"; }, false},
        {"a dialog in full screen",
         {0, 100, 500, 400},
         [](sim::Window& w) {
             w.subrole = "AXDialog";
             w.fullscreen = true;
         },
         true},
        {"not resizable", {0, 100, 500, 400}, [](sim::Window& w) { w.sizeSettable = false; }, false},
        {"not resizable in full screen",
         {0, 100, 500, 400},
         [](sim::Window& w) {
             w.sizeSettable = false;
             w.fullscreen = true;
         },
         true},
        {"on another layer", {0, 100, 500, 400}, [](sim::Window& w) { w.layer = 3; }, false},
    };
    for (const auto& c : cases) {
        const uint32_t number = mac_->openWindow(app_, c.frame);
        if (c.setUp) mac_->change([&](sim::SimState& state) { c.setUp(windowIn(state, number)); });
        const auto ids = visibleIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), mac_->id(number)), c.listed ? 1 : 0) << c.what;
        mac_->change([&](sim::SimState& state) { state.closeWindow(number); });
    }
}

TEST_F(NativeLayoutWindowsTest, AtMostTwentyFourAreListedWhileEveryIdIsKnown) {
    std::vector<uint32_t> numbers;
    for (int index = 0; index < 30; ++index) numbers.insert(numbers.begin(), mac_->openWindow(app_));
    const auto ids = visibleIds();
    ASSERT_EQ(ids.size(), NativeLayoutWindows::kMaxWindows);
    EXPECT_EQ(ids, mac_->ids({numbers.begin(), numbers.begin() + 24}));
    EXPECT_EQ(NativeLayoutWindows::identifiers(LayoutMac::kDisplay).size(), 30u);
}

TEST_F(NativeLayoutWindowsTest, WithoutTrustNothingIsArrangeableButIdsAreStillKnown) {
    const uint32_t number = mac_->openWindow(app_);
    mac_->change([](sim::SimState& state) { state.permissions.accessibility = false; });
    EXPECT_TRUE(visibleIds().empty());
    EXPECT_EQ(NativeLayoutWindows::focusedIdentifier(LayoutMac::kDisplay), std::nullopt);
    EXPECT_EQ(NativeLayoutWindows::identifiers(LayoutMac::kDisplay), (std::set<std::string>{mac_->id(number)}));
}

TEST_F(NativeLayoutWindowsTest, WindowsWithoutNumbersTakeDifferentElements) {
    const Rect frame{100, 100, 600, 400};
    const uint32_t second = mac_->openWindow(app_, frame);
    const uint32_t first = mac_->openWindow(app_, frame);
    mac_->change([](sim::SimState& state) { state.addFault({"axElementWindow", 0, 100, sim::FaultEffect::fail, nullptr}); });
    const auto windows = NativeLayoutWindows::visible(LayoutMac::kDisplay);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].id, mac_->id(first));
    EXPECT_EQ(windows[1].id, mac_->id(second));
    // Each row took its own element: minimizing one leaves the other.
    ASSERT_TRUE(windows[1].setMinimized(true));
    EXPECT_TRUE(mac_->window(second).minimized);
    EXPECT_FALSE(mac_->window(first).minimized);
}

TEST_F(NativeLayoutWindowsTest, BoundOperationsActOnTheWindow) {
    const uint32_t number = mac_->openWindow(app_);
    const auto window = NativeLayoutWindows::visible(LayoutMac::kDisplay).at(0);
    window.setFrame(Rect{10, 40, 700, 500});
    EXPECT_EQ(window.frame(), (Rect{10, 40, 700, 500}));
    EXPECT_EQ(window.diagnosticFrame(), (LayoutWindow::DiagnosticRead{Rect{10, 40, 700, 500}, 0}));
    EXPECT_TRUE(window.setOrigin({20, 50}));
    EXPECT_FALSE(window.setOrigin({std::numeric_limits<double>::infinity(), 50}));
    EXPECT_FALSE(window.setOrigin({std::nan(""), 50}));
    EXPECT_EQ(mac_->window(number).frame, (Rect{20, 50, 700, 500}));
    EXPECT_EQ(window.minimized(), false);
    EXPECT_EQ(window.fullScreen(), false);

    const uint32_t other = mac_->openWindow(mac_->addApp("Other"));
    window.raise();
    const auto front = mac_->change([](sim::SimState& state) { return state.windows.front().number; });
    EXPECT_EQ(front, number);
    EXPECT_NE(front, other);
    EXPECT_EQ(NativeLayoutWindows::focusedIdentifier(LayoutMac::kDisplay), mac_->id(number));
}

TEST_F(NativeLayoutWindowsTest, TheUsableAreaLeavesOutMenuBarAndDock) {
    EXPECT_EQ(NativeLayoutWindows::visibleBounds(LayoutMac::kDisplay), LayoutMac::kUsable);
    EXPECT_EQ(NativeLayoutWindows::visibleBounds(99), (Rect{}));
}

TEST_F(NativeLayoutWindowsTest, KeepOnScreenPullsBackWhatOverhangsRightOrBottom) {
    struct Case {
        Rect frame;
        Rect expected;
    };
    const Rect area{0, 25, 1000, 800};
    const std::vector<Case> cases = {
        {{101, 100, 900, 400}, {101, 100, 900, 400}},  // one point over: left alone
        {{150, 100, 900, 400}, {100, 100, 900, 400}},  // 50 over: 50 left
        {{-40, 10, 500, 400}, {-40, 10, 500, 400}},    // over the left and top only: left alone
        {{300, 600, 500, 400}, {300, 425, 500, 400}},  // over the bottom
        {{200, 100, 1200, 400}, {0, 100, 1200, 400}},  // wider than the area: at its left edge
    };
    const uint32_t number = mac_->openWindow(app_);
    const auto window = NativeLayoutWindows::visible(LayoutMac::kDisplay).at(0);
    for (const auto& c : cases) {
        mac_->change([&](sim::SimState& state) { state.moveWindow(number, c.frame); });
        WindowLayoutController::keepOnScreen(window, area);
        EXPECT_EQ(mac_->window(number).frame, c.expected) << c.frame.x << "," << c.frame.y;
    }
}

}  // namespace
}  // namespace vantoro
