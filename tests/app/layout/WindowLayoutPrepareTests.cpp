#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "native/App/pairing/MacError.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using platform::Rect;
using testing::LayoutMac;
using testing::runTask;
using Pages = std::vector<std::vector<std::string>>;

const std::string kExitRefused = "Exit full screen in the active app, then connect again. Your desktop has not been resized.";
const std::string kStillChanging = "The full-screen app is still changing desktops. Exit full screen, then reconnect.";
const std::string kSourceMissing =
    "The original full-screen app is not visible after adapting the display. Capture stopped before arranging another "
    "app. Reconnect when the app is ready.";

std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const MacError& error) {
        EXPECT_EQ(error.which(), MacError::Case::message);
        return error.text();
    }
    return "";
}

class WindowLayoutPrepareTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        mac_.emplace(simulatedMac());
    }
    LayoutMac& mac() { return *mac_; }
    void idle(std::chrono::milliseconds duration = std::chrono::milliseconds(400)) { runTask(clock().pause(duration)); }

    // A window in native full screen in front of another window of another app.
    std::pair<uint32_t, uint32_t> fullScreenBesideAnother() {
        const uint32_t other = mac().openWindow(mac().addApp("Mail"), {40, 60, 500, 400});
        const uint32_t player = mac().openWindow(mac().addApp("Player"), kWindowed);
        mac().requestFullScreen(player);
        idle();
        return {player, other};
    }

    AdaptedDisplay adaptAndArrange(uint64_t epoch, int requested, WindowLayoutController::Adapt adapt) {
        return runTask(controller_.adaptAndArrange(
            LayoutMac::kDisplay, 2, requested, epoch, [] { return true; }, {}, std::move(adapt)));
    }

    static constexpr Rect kWindowed{200, 150, 600, 400};
    std::optional<LayoutMac> mac_;
    WindowLayoutController controller_;
};

TEST_F(WindowLayoutPrepareTest, PrepareTakesAFullScreenWindowOutAndSavesTheFrameItSettlesOn) {
    const auto [player, other] = fullScreenBesideAnother();
    ASSERT_TRUE(mac().window(player).fullscreen);
    ASSERT_FALSE(mac().window(other).onScreen);

    runTask(controller_.prepare(
        LayoutMac::kDisplay, [] { return true; }, std::nullopt));
    EXPECT_FALSE(mac().window(player).fullscreen);
    EXPECT_EQ(mac().window(player).frame, kWindowed);
    // The window that left full screen is saved first, then the others as listed.
    EXPECT_EQ(controller_.pages(), (Pages{mac().ids({player, other})}));
    EXPECT_EQ(controller_.page(), 0u);
}

TEST_F(WindowLayoutPrepareTest, AWindowThatRefusesToLeaveFullScreenStopsThePreparationWithTheAppsSentence) {
    const auto [player, other] = fullScreenBesideAnother();
    mac().change([](sim::SimState& state) { testing::SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::fail); });
    EXPECT_EQ(messageOf([&] {
                  runTask(controller_.prepare(
                      LayoutMac::kDisplay, [] { return true; }, std::nullopt));
              }),
              kExitRefused);
    EXPECT_TRUE(mac().window(player).fullscreen);
    EXPECT_TRUE(controller_.pages().empty());
}

// One window whose full-screen exit is scripted: the frames it reads after leaving.
struct ScriptedExit {
    bool fullScreen = true;
    int reads = 0;
    int pauses = 0;
    std::function<Rect(int read)> frameAt;

    WindowLayoutController::Sources sources() {
        WindowLayoutController::Sources sources = WindowLayoutController::Sources::native();
        LayoutWindow window;
        window.id = "7-70";
        window.frame = [this] { return frameAt(reads++); };
        window.fullScreen = [this] { return std::optional<bool>(fullScreen); };
        window.setFullScreen = [this](bool on) {
            fullScreen = on;
            return true;
        };
        window.minimized = [] { return std::optional<bool>(false); };
        sources.visible = [window](uint32_t) { return std::vector<LayoutWindow>{window}; };
        sources.pause = [this](platform::CancellationToken) -> QCoro::Task<void> {
            ++pauses;
            co_return;
        };
        return sources;
    }
};

TEST(WindowLayoutPrepareExitTest, AnExitSettlesAfterFiveAgreeingReadsAndGivesUpAfterFortyPauses) {
    struct Case {
        const char* name;
        std::function<Rect(int)> frameAt;
        int pauses;
        std::string error;
    };
    const std::vector<Case> cases{
        {"still at once",
         [](int) {
             return Rect{10, 10, 500, 400};
         },
         5, ""},
        {"moves for a while",
         [](int read) {
             return Rect{10.0 + 10 * std::min(read, 6), 10, 500, 400};
         },
         9, ""},
        {"keeps moving",
         [](int read) {
             return Rect{10.0 + 10 * read, 10, 500, 400};
         },
         40, kStillChanging},
    };
    for (const auto& c : cases) {
        ScriptedExit exit;
        exit.frameAt = c.frameAt;
        WindowLayoutController controller(exit.sources());
        EXPECT_EQ(messageOf([&] {
                      runTask(controller.prepare(
                          1, [] { return true; }, std::nullopt));
                  }),
                  c.error)
            << c.name;
        EXPECT_EQ(exit.pauses, c.pauses) << c.name;
        EXPECT_FALSE(exit.fullScreen) << c.name;
    }
}

TEST_F(WindowLayoutPrepareTest, LocalInputBeforeTheStartLeavesEverythingAsItWas) {
    const auto [player, other] = fullScreenBesideAnother();
    const uint64_t epoch = controller_.beginArrangement();
    controller_.noteUserInteraction();
    int adaptations = 0;
    const auto answer = adaptAndArrange(epoch, 2, [&](int scale) -> QCoro::Task<AdaptedDisplay> {
        ++adaptations;
        co_return AdaptedDisplay{LayoutMac::kDisplay, scale};
    });
    EXPECT_EQ(answer, (AdaptedDisplay{LayoutMac::kDisplay, 2}));
    EXPECT_EQ(adaptations, 0);
    EXPECT_TRUE(mac().window(player).fullscreen);
    EXPECT_TRUE(controller_.limited());
    EXPECT_TRUE(controller_.arrangementYielded());
}

TEST_F(WindowLayoutPrepareTest, ALayoutThatDoesNotFitAtScaleTwoIsAdaptedOnceMoreAtScaleOne) {
    struct Case {
        double maximumWidth;
        std::vector<int> scales;
        AdaptedDisplay answer;
    };
    for (const auto& c : std::vector<Case>{{0, {2}, {LayoutMac::kDisplay, 2}}, {1000, {2, 1}, {LayoutMac::kDisplay, 1}}}) {
        const uint32_t window = mac().openWindow(mac().addApp("Editor"));
        mac().change([&](sim::SimState& state) {
            std::find_if(state.windows.begin(), state.windows.end(), [&](auto& w) { return w.number == window; })->maximumWidth =
                c.maximumWidth;
        });
        WindowLayoutController controller;
        std::vector<int> scales;
        const auto answer = runTask(controller.adaptAndArrange(
            LayoutMac::kDisplay, 2, 2, controller.beginArrangement(), [] { return true; }, {},
            [&](int scale) -> QCoro::Task<AdaptedDisplay> {
                scales.push_back(scale);
                co_return AdaptedDisplay{LayoutMac::kDisplay, scale};
            }));
        EXPECT_EQ(scales, c.scales) << c.maximumWidth;
        EXPECT_EQ(answer, c.answer) << c.maximumWidth;
        mac().change([&](sim::SimState& state) { state.closeWindow(window); });
    }
}

TEST_F(WindowLayoutPrepareTest, TheFullScreenAppMissingAfterTheAdaptationStopsBeforeAnythingIsArranged) {
    const auto [player, other] = fullScreenBesideAnother();
    const std::string message = messageOf([&, &player = player] {
        adaptAndArrange(controller_.beginArrangement(), 1, [&](int scale) -> QCoro::Task<AdaptedDisplay> {
            mac().change([&](sim::SimState& state) { state.closeWindow(player); });
            co_return AdaptedDisplay{LayoutMac::kDisplay, scale};
        });
    });
    EXPECT_EQ(message, kSourceMissing);
    EXPECT_EQ(mac().window(other).frame, (Rect{40, 60, 500, 400}));
}

// A window of fixed size on display 1, whose usable area it overflows by a
// fifth; each growth gives a larger display.
TEST(WindowLayoutGrowthPassTest, ASingleOversizedWindowGrowsTheDisplayAtMostTwice) {
    struct Case {
        double grownWidth;
        int growths;
    };
    for (const auto& c : std::vector<Case>{{1200, 1}, {1100, 2}}) {
        const Rect fixed{0, 25, 1200, 800};
        std::map<uint32_t, Rect> areas{{1, {0, 25, 1000, 800}}};
        auto sources = WindowLayoutController::Sources::native();
        LayoutWindow window;
        window.id = "5-50";
        window.frame = [fixed] { return fixed; };
        window.setFrame = [](const Rect&) {};
        window.minimized = [] { return std::optional<bool>(false); };
        window.setMinimized = [](bool) { return false; };
        window.fullScreen = [] { return std::optional<bool>(false); };
        window.setFullScreen = [](bool) { return false; };
        window.raise = [] {};
        sources.visible = [window](uint32_t) { return std::vector<LayoutWindow>{window}; };
        sources.identifiers = [](uint32_t) { return std::set<std::string>{"5-50"}; };
        sources.bounds = [&areas](uint32_t display) { return areas.at(display); };
        sources.space = [](uint32_t) { return uint64_t{5}; };
        sources.pause = [](platform::CancellationToken) -> QCoro::Task<void> { co_return; };
        WindowLayoutController controller(sources);

        std::vector<double> factors;
        const auto answer = runTask(controller.adaptAndArrange(
            1, 1, 1, controller.beginArrangement(), [] { return true; },
            [&](double growth) -> QCoro::Task<std::optional<AdaptedDisplay>> {
                factors.push_back(growth);
                const uint32_t grown = static_cast<uint32_t>(areas.size() + 1);
                areas[grown] = Rect{0, 25, c.grownWidth + 100 * (grown - 2), 800};
                co_return AdaptedDisplay{grown, 1};
            },
            [](int scale) -> QCoro::Task<AdaptedDisplay> {
                co_return AdaptedDisplay{1, scale};
            }));
        ASSERT_EQ(static_cast<int>(factors.size()), c.growths) << c.grownWidth;
        EXPECT_DOUBLE_EQ(factors.front(), 1.2);
        EXPECT_EQ(answer, (AdaptedDisplay{static_cast<uint32_t>(c.growths + 1), 1}));
    }
}

}  // namespace
}  // namespace vantoro
