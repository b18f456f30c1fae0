#include <gtest/gtest.h>

#include <chrono>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/mac/InputEventMonitor.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using platform::Rect;
using testing::LayoutMac;
using testing::runTask;
using Pages = std::vector<std::vector<std::string>>;

class WindowLayoutControllerTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        mac_.emplace(simulatedMac());
    }

    LayoutMac& mac() { return *mac_; }

    bool discover() {
        return runTask(controller_.discover(
            LayoutMac::kDisplay, [this] { ++layoutNotices_; }, [] { return true; }));
    }
    void arrange(std::optional<uint64_t> epoch = std::nullopt) {
        runTask(controller_.arrange(
            LayoutMac::kDisplay, [] { return true; }, epoch, std::nullopt));
    }
    // Lets the event loop run, as between two layout refreshes.
    void idle(std::chrono::milliseconds duration = std::chrono::milliseconds(200)) { runTask(clock().pause(duration)); }

    bool same(uint32_t window, const Rect& frame) { return WindowLayoutPlan::same(mac().window(window).frame, frame); }

    // Five windows of three apps, a in front and e at the back.
    std::vector<uint32_t> openFive() {
        const int32_t first = mac().addApp("First");
        const int32_t second = mac().addApp("Second");
        const int32_t third = mac().addApp("Third");
        const uint32_t e = mac().openWindow(third, {40, 60, 500, 400});
        const uint32_t d = mac().openWindow(second, {60, 80, 500, 400});
        const uint32_t c = mac().openWindow(second, {80, 100, 500, 400});
        const uint32_t b = mac().openWindow(first, {100, 120, 500, 400});
        const uint32_t a = mac().openWindow(first, {120, 140, 500, 400});
        return {a, b, c, d, e};
    }

    void TearDown() override {
        // A stopped monitor's task ends at the event loop's next turn.
        monitor_.reset();
        idle();
        VantoroTest::TearDown();
    }

    std::optional<LayoutMac> mac_;
    std::optional<platform::InputEventMonitor> monitor_;
    WindowLayoutController controller_;
    int layoutNotices_ = 0;
};

TEST_F(WindowLayoutControllerTest, FirstDiscoverySplitsPageZeroAndMinimizesTheOtherPages) {
    const auto windows = openFive();
    EXPECT_TRUE(discover());
    EXPECT_EQ(layoutNotices_, 1);

    EXPECT_EQ(controller_.pages(),
              (Pages{mac().ids({windows[0], windows[1]}), mac().ids({windows[2], windows[3]}), mac().ids({windows[4]})}));
    EXPECT_EQ(controller_.page(), 0u);
    EXPECT_TRUE(same(windows[0], LayoutMac::kLeft));
    EXPECT_TRUE(same(windows[1], LayoutMac::kRight));
    for (size_t index = 2; index < windows.size(); ++index) EXPECT_TRUE(mac().window(windows[index]).minimized) << index;
    EXPECT_FALSE(mac().window(windows[0]).minimized);
    EXPECT_EQ(controller_.arranged(), 2);
    EXPECT_FALSE(controller_.limited());
    // Raised last first: the page's first window ends in front.
    EXPECT_EQ(mac().change([](sim::SimState& state) { return state.windows.front().number; }), windows[0]);

    // Nothing changed since the recorded look.
    EXPECT_FALSE(discover());
    EXPECT_EQ(layoutNotices_, 1);
}

TEST_F(WindowLayoutControllerTest, AnotherPageIsShownWithItsWindowsBroughtBack) {
    const auto windows = openFive();
    discover();
    ASSERT_TRUE(controller_.selectPage(2));
    EXPECT_FALSE(controller_.selectPage(3));
    arrange();

    EXPECT_TRUE(same(windows[4], LayoutMac::kUsable));
    EXPECT_FALSE(mac().window(windows[4]).minimized);
    for (size_t index = 0; index < 4; ++index) EXPECT_TRUE(mac().window(windows[index]).minimized) << index;
    EXPECT_EQ(controller_.arranged(), 1);
}

TEST_F(WindowLayoutControllerTest, APreferredVisibleWindowGoesFirstOnItsPageWhichIsShown) {
    const auto windows = openFive();
    discover();
    const auto prefer = [&](const std::string& id) {
        runTask(controller_.arrange(
            LayoutMac::kDisplay, [] { return true; }, std::nullopt, id));
    };
    // Hidden windows are not visible: preferring one changes nothing.
    prefer(mac().id(windows[3]));
    EXPECT_EQ(controller_.page(), 0u);

    mac().change([&](sim::SimState& state) { state.setMinimized(windows[3], false); });
    prefer(mac().id(windows[3]));
    EXPECT_EQ(controller_.page(), 1u);
    EXPECT_EQ(controller_.pages()[1], mac().ids({windows[3], windows[2]}));
    EXPECT_TRUE(same(windows[3], LayoutMac::kLeft));
    EXPECT_TRUE(same(windows[2], LayoutMac::kRight));
    EXPECT_TRUE(mac().window(windows[0]).minimized);
}

TEST_F(WindowLayoutControllerTest, NewWindowCompletesAPageOfOneOrBecomesANewLastPage) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t c = mac().openWindow(app);
    const uint32_t b = mac().openWindow(app);
    const uint32_t a = mac().openWindow(app);
    discover();
    ASSERT_EQ(controller_.pages(), (Pages{mac().ids({a, b}), mac().ids({c})}));
    controller_.selectPage(1);
    arrange();
    ASSERT_TRUE(same(c, LayoutMac::kUsable));

    const uint32_t f = mac().openWindow(app);
    EXPECT_TRUE(discover());
    EXPECT_EQ(controller_.pages(), (Pages{mac().ids({a, b}), mac().ids({c, f})}));
    EXPECT_EQ(controller_.page(), 1u);
    EXPECT_TRUE(same(c, LayoutMac::kLeft));
    EXPECT_TRUE(same(f, LayoutMac::kRight));

    const uint32_t g = mac().openWindow(app);
    EXPECT_TRUE(discover());
    EXPECT_EQ(controller_.pages(), (Pages{mac().ids({a, b}), mac().ids({c, f}), mac().ids({g})}));
    EXPECT_EQ(controller_.page(), 1u);
    EXPECT_TRUE(mac().window(g).minimized);
    EXPECT_TRUE(same(c, LayoutMac::kLeft));
}

TEST_F(WindowLayoutControllerTest, DriftIsCorrectedButACountedUserDragIsLeftAlone) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t b = mac().openWindow(app);
    const uint32_t a = mac().openWindow(app);
    discover();
    ASSERT_TRUE(same(a, LayoutMac::kLeft));
    ASSERT_TRUE(same(b, LayoutMac::kRight));

    // The app moves its own window: put back within 3 seconds of the arrangement.
    mac().change([&](sim::SimState& state) { state.moveWindow(a, Rect{300, 300, 600, 400}); });
    EXPECT_TRUE(discover());
    EXPECT_TRUE(same(a, LayoutMac::kLeft));
    EXPECT_FALSE(controller_.limited());

    // The local user drags it: the input monitor counts the drag.
    monitor_.emplace([this] { controller_.noteUserInteraction(); });
    const Rect dragged{400, 200, 600, 400};
    mac().change([&](sim::SimState& state) { state.userDragWindow(a, dragged); });
    idle();
    const int notices = layoutNotices_;
    EXPECT_TRUE(discover());
    EXPECT_EQ(mac().window(a).frame, dragged);
    EXPECT_TRUE(controller_.limited());
    EXPECT_EQ(layoutNotices_, notices);
    // The look was recorded: the next pass finds nothing new.
    EXPECT_FALSE(discover());
    EXPECT_EQ(mac().window(a).frame, dragged);
}

TEST_F(WindowLayoutControllerTest, DriftAfterTheCorrectionWindowIsOnlyMarkedLimited) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t a = mac().openWindow(app);
    discover();
    ASSERT_TRUE(same(a, LayoutMac::kUsable));
    idle(std::chrono::milliseconds(3100));
    const Rect moved{300, 300, 600, 400};
    mac().change([&](sim::SimState& state) { state.moveWindow(a, moved); });
    EXPECT_TRUE(discover());
    EXPECT_EQ(mac().window(a).frame, moved);
    EXPECT_TRUE(controller_.limited());
}

TEST_F(WindowLayoutControllerTest, EachSpaceGetsItsPagesBack) {
    const auto windows = openFive();
    discover();
    controller_.selectPage(1);
    arrange();
    const auto pagesOfA = controller_.pages();

    const uint64_t spaceB = mac().change([](sim::SimState& state) {
        const uint64_t space = state.display(LayoutMac::kDisplay)->spaces[1].id;
        state.setCurrentSpace(LayoutMac::kDisplay, space);
        return space;
    });
    const uint32_t x = mac().openWindow(mac().addApp("Other"));
    EXPECT_TRUE(discover());
    EXPECT_EQ(controller_.pages(), (Pages{mac().ids({x})}));
    EXPECT_EQ(controller_.page(), 0u);
    EXPECT_TRUE(same(x, LayoutMac::kUsable));

    const uint64_t spaceA = mac().change([&](sim::SimState& state) {
        const uint64_t space = state.display(LayoutMac::kDisplay)->spaces[0].id;
        state.setCurrentSpace(LayoutMac::kDisplay, space);
        return space;
    });
    ASSERT_NE(spaceA, spaceB);
    EXPECT_TRUE(discover());
    EXPECT_EQ(controller_.pages(), pagesOfA);
    EXPECT_EQ(controller_.page(), 1u);
    EXPECT_TRUE(same(windows[2], LayoutMac::kLeft));
    EXPECT_TRUE(mac().window(windows[0]).minimized);
}

TEST_F(WindowLayoutControllerTest, ADragDuringADriftCorrectionEndsThePassYielded) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t b = mac().openWindow(app);
    const uint32_t a = mac().openWindow(app);
    discover();
    monitor_.emplace([this] { controller_.noteUserInteraction(); });
    // The user grabs b just as a is written back.
    const Rect grabbed{500, 400, 600, 400};
    mac().change([&](sim::SimState& state) {
        state.moveWindow(a, Rect{300, 300, 600, 400});
        testing::SimScenario::addFault(
            state, "axSetAttribute", sim::FaultEffect::mutate,
            nlohmann::json::array({{{"command", "userDragWindow"},
                                    {"window", b},
                                    {"frame", {{"x", 500}, {"y", 400}, {"width", 600}, {"height", 400}}}}}));
    });

    EXPECT_TRUE(discover());
    EXPECT_TRUE(controller_.arrangementYielded());
    EXPECT_TRUE(controller_.limited());
    EXPECT_EQ(mac().window(b).frame, grabbed);
    // Nothing more happens until the next arrangement begins.
    mac().change([&](sim::SimState& state) { state.moveWindow(a, Rect{320, 300, 600, 400}); });
    EXPECT_FALSE(discover());
    EXPECT_EQ(mac().window(a).frame, (Rect{320, 300, 600, 400}));
}

TEST_F(WindowLayoutControllerTest, AChangedAreaIsFilledAgainOnlyWhileThePageIsAsArranged) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t a = mac().openWindow(app);
    discover();
    idle(std::chrono::milliseconds(3100));
    mac().change([](sim::SimState& state) { state.screenInsets.dock = 100; });
    EXPECT_TRUE(discover());
    EXPECT_TRUE(same(a, Rect{0, 25, 1512, 857}));

    // Once the user has moved the window, a changed area only marks the layout limited.
    idle(std::chrono::milliseconds(3100));
    const Rect moved{200, 200, 700, 500};
    mac().change([&](sim::SimState& state) {
        state.moveWindow(a, moved);
        state.screenInsets.dock = 70;
    });
    EXPECT_TRUE(discover());
    EXPECT_EQ(mac().window(a).frame, moved);
    EXPECT_TRUE(controller_.limited());
}

TEST_F(WindowLayoutControllerTest, AnArrangementFromAnOlderEpochYieldsWithoutTouchingAnything) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t a = mac().openWindow(app);
    discover();
    const Rect moved{300, 300, 600, 400};
    mac().change([&](sim::SimState& state) { state.moveWindow(a, moved); });
    const uint64_t epoch = controller_.beginArrangement();
    controller_.noteUserInteraction();

    arrange(epoch);
    EXPECT_EQ(mac().window(a).frame, moved);
    EXPECT_TRUE(controller_.limited());
    EXPECT_TRUE(controller_.arrangementYielded());
    // Discovery does nothing while the yield stands.
    EXPECT_FALSE(discover());
    EXPECT_EQ(mac().window(a).frame, moved);

    controller_.beginArrangement();
    mac().change([&](sim::SimState& state) { state.moveWindow(a, Rect{310, 300, 600, 400}); });
    EXPECT_TRUE(discover());
}

TEST_F(WindowLayoutControllerTest, AWindowInNativeFullScreenStopsTheArrangement) {
    const int32_t app = mac().addApp("Player");
    const uint32_t b = mac().openWindow(app);
    const uint32_t a = mac().openWindow(app);
    discover();
    const auto fullScreen = [&](bool on, const Rect& frame) {
        mac().change([&](sim::SimState& state) {
            state.moveWindow(a, frame);
            std::find_if(state.windows.begin(), state.windows.end(), [&](auto& w) { return w.number == a; })->fullscreen = on;
        });
    };
    fullScreen(true, Rect{0, 0, 1512, 982});
    const Rect besideIt{300, 300, 600, 400};
    mac().change([&](sim::SimState& state) { state.moveWindow(b, besideIt); });

    EXPECT_TRUE(discover());
    EXPECT_TRUE(controller_.nativeFullscreen());
    EXPECT_EQ(controller_.arranged(), 0);
    EXPECT_EQ(mac().window(b).frame, besideIt);

    // Once it leaves full screen, the next discovery arranges.
    fullScreen(false, Rect{100, 100, 600, 400});
    EXPECT_TRUE(discover());
    EXPECT_FALSE(controller_.nativeFullscreen());
    EXPECT_TRUE(same(a, LayoutMac::kLeft));
    EXPECT_TRUE(same(b, LayoutMac::kRight));
}

TEST_F(WindowLayoutControllerTest, APairThatCannotShareTheAreaIsSplitIntoTwoPages) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t b = mac().openWindow(app);
    const uint32_t a = mac().openWindow(app);
    // b cannot be taller than 500 points: it never fills its half.
    mac().change([&](sim::SimState& state) {
        auto& window = *std::find_if(state.windows.begin(), state.windows.end(), [&](auto& w) { return w.number == b; });
        window.maximumHeight = 500;
    });

    discover();
    EXPECT_EQ(controller_.pages(), (Pages{mac().ids({a}), mac().ids({b})}));
    EXPECT_TRUE(same(a, LayoutMac::kUsable));
    EXPECT_TRUE(mac().window(b).minimized);
    EXPECT_FALSE(controller_.limited());
}

TEST_F(WindowLayoutControllerTest, AClosedWindowLeavesThePagesAndThePageIsArrangedAgain) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t c = mac().openWindow(app);
    const uint32_t b = mac().openWindow(app);
    const uint32_t a = mac().openWindow(app);
    discover();
    mac().change([&](sim::SimState& state) { state.closeWindow(a); });

    EXPECT_TRUE(discover());
    // b, alone on page 0, now fills the area; c stays on the hidden page.
    EXPECT_EQ(controller_.pages(), (Pages{mac().ids({b}), mac().ids({c})}));
    EXPECT_TRUE(same(b, LayoutMac::kUsable));
    EXPECT_TRUE(mac().window(c).minimized);
}

TEST_F(WindowLayoutControllerTest, AClosedWindowBesideAMovedOneIsOnlyPruned) {
    const int32_t app = mac().addApp("Editor");
    const uint32_t b = mac().openWindow(app);
    const uint32_t a = mac().openWindow(app);
    discover();
    idle(std::chrono::milliseconds(3100));
    const Rect moved{500, 300, 600, 400};
    mac().change([&](sim::SimState& state) {
        state.closeWindow(a);
        state.moveWindow(b, moved);
    });

    EXPECT_TRUE(discover());
    EXPECT_EQ(controller_.pages(), (Pages{mac().ids({b})}));
    EXPECT_EQ(mac().window(b).frame, moved);
    EXPECT_TRUE(controller_.limited());
}

TEST_F(WindowLayoutControllerTest, AnInvalidArrangementIsCancelledAndKeepsWhatItDid) {
    const auto windows = openFive();
    discover();
    controller_.selectPage(1);
    int checks = 0;
    // Valid for the first steps only: page 0's windows are minimized, then it ends.
    auto stillValid = [&checks] { return ++checks < 5; };
    EXPECT_THROW(runTask(controller_.arrange(LayoutMac::kDisplay, stillValid, std::nullopt, std::nullopt)),
                 platform::CancellationError);
    EXPECT_TRUE(mac().window(windows[0]).minimized);

    platform::CancellationToken token;
    token.cancel();
    EXPECT_THROW(runTask(controller_.arrange(
                     LayoutMac::kDisplay, [] { return true; }, std::nullopt, std::nullopt, token)),
                 platform::CancellationError);
}

TEST_F(WindowLayoutControllerTest, SpaceGroupsAreKeptPerSpaceAndAnUnreadableSpaceStopsTheLayout) {
    uint64_t current = 7;
    auto sources = WindowLayoutController::Sources::native();
    sources.space = [&current](uint32_t) { return current; };
    WindowLayoutController controller(sources);
    EXPECT_FALSE(controller.synchronizeSpace(LayoutMac::kDisplay));
    current = 8;
    EXPECT_TRUE(controller.synchronizeSpace(LayoutMac::kDisplay));
    current = 0;
    EXPECT_FALSE(controller.synchronizeSpace(LayoutMac::kDisplay));
    EXPECT_TRUE(controller.spaceUnavailable());
    EXPECT_TRUE(controller.limited());
    current = 7;
    EXPECT_FALSE(controller.synchronizeSpace(LayoutMac::kDisplay));
    EXPECT_FALSE(runTask(controller.discover(
        LayoutMac::kDisplay, [] {}, [] { return true; })));
}

}  // namespace
}  // namespace vantoro

namespace vantoro {
namespace {

// A window that keeps whatever size its app insists on, whatever is written.
LayoutWindow stubbornWindow(const std::string& id, platform::Rect frame) {
    LayoutWindow window;
    window.id = id;
    window.frame = [frame] { return frame; };
    window.setFrame = [](const platform::Rect&) {};
    window.minimized = [] { return false; };
    window.setMinimized = [](bool) { return false; };
    window.fullScreen = [] { return false; };
    window.setFullScreen = [](bool) { return false; };
    window.raise = [] {};
    return window;
}

TEST(WindowLayoutGrowthTest, ASingleOversizedWindowAsksTheDisplayToGrowAtMostHalfAgain) {
    const platform::Rect area{0, 25, 1000, 800};
    struct Case {
        double widthFactor;
        std::optional<double> growth;
    };
    for (const auto& c : std::vector<Case>{{1.2, 1.2}, {1.0005, std::nullopt}, {1.6, std::nullopt}}) {
        auto sources = WindowLayoutController::Sources::native();
        const auto window = stubbornWindow("1-1", {0, 25, area.width * c.widthFactor, 800});
        sources.visible = [window](uint32_t) { return std::vector<LayoutWindow>{window}; };
        sources.identifiers = [](uint32_t) { return std::set<std::string>{"1-1"}; };
        sources.bounds = [area](uint32_t) { return area; };
        sources.space = [](uint32_t) { return uint64_t{5}; };
        sources.pause = [](platform::CancellationToken) -> QCoro::Task<void> { co_return; };
        WindowLayoutController controller(sources);
        EXPECT_EQ(controller.ownedSingleWindowGrowth(1), std::nullopt);

        EXPECT_TRUE(testing::runTask(controller.discover(
            1, [] {}, [] { return true; })));
        EXPECT_EQ(controller.limited(), c.widthFactor > 1.001) << c.widthFactor;
        const auto growth = controller.ownedSingleWindowGrowth(1);
        ASSERT_EQ(growth.has_value(), c.growth.has_value()) << c.widthFactor;
        if (growth) {
            EXPECT_DOUBLE_EQ(*growth, *c.growth);
        }
        // Local input since the arrangement withdraws the request.
        controller.noteUserInteraction();
        EXPECT_EQ(controller.ownedSingleWindowGrowth(1), std::nullopt);
    }
}

}  // namespace
}  // namespace vantoro
