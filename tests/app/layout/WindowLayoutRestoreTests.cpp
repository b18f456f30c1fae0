#include <gtest/gtest.h>

#include <chrono>

#include "native/App/layout/WindowLayoutController.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using platform::Rect;
using std::chrono::milliseconds;
using testing::LayoutMac;
using testing::runTask;

class WindowLayoutRestoreTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        mac_.emplace(simulatedMac());
    }
    LayoutMac& mac() { return *mac_; }
    void idle(milliseconds duration = milliseconds(400)) { runTask(clock().pause(duration)); }
    bool same(uint32_t window, const Rect& frame) { return WindowLayoutPlan::same(mac().window(window).frame, frame); }
    static bool valid() { return true; }

    WindowCycleOutcome cycle(uint32_t display, const std::optional<std::string>& source) {
        return runTask(controller_.cycleWindow(
            display, source, [](const std::string&) { return false; }, valid));
    }
    // Three windows of three apps arranged in two pages: [c, b] shown, [a] minimized.
    std::vector<uint32_t> arrangeThree() {
        const uint32_t a = mac().openWindow(mac().addApp("Mail"), {40, 60, 500, 400});
        const uint32_t b = mac().openWindow(mac().addApp("Notes"), {80, 100, 520, 420});
        const uint32_t c = mac().openWindow(mac().addApp("Editor"), {120, 140, 540, 440});
        runTask(controller_.prepare(LayoutMac::kDisplay, valid, std::nullopt));
        runTask(controller_.arrange(LayoutMac::kDisplay, valid, std::nullopt, std::nullopt));
        return {a, b, c};
    }

    static constexpr Rect kDisplayBounds{0, 0, 1512, 982};
    std::optional<LayoutMac> mac_;
    WindowLayoutController controller_;
};

TEST_F(WindowLayoutRestoreTest, ASecondRestoreWaitsForTheFirstAndNeverRunsItsOwnStep) {
    const auto windows = arrangeThree();
    ASSERT_TRUE(mac().window(windows[0]).minimized);
    const Rect dragged{700, 300, 520, 420};
    mac().change([&](sim::SimState& state) { state.userDragWindow(windows[1], dragged); });

    int firstSteps = 0;
    int secondSteps = 0;
    std::optional<QCoro::Task<void>> second;
    runTask(controller_.restore([&]() -> QCoro::Task<void> {
        ++firstSteps;
        EXPECT_TRUE(controller_.restoreInFlight());
        second.emplace(controller_.restore([&]() -> QCoro::Task<void> {
            ++secondSteps;
            co_return;
        }));
        co_return;
    }));
    ASSERT_TRUE(second);
    runTask(std::move(*second));
    EXPECT_EQ(firstSteps, 1);
    EXPECT_EQ(secondSteps, 0);
    EXPECT_FALSE(controller_.restoreInFlight());

    EXPECT_FALSE(mac().window(windows[0]).minimized);
    EXPECT_EQ(mac().window(windows[0]).frame, (Rect{40, 60, 500, 400}));
    EXPECT_EQ(mac().window(windows[1]).frame, dragged);
    EXPECT_EQ(mac().window(windows[2]).frame, (Rect{120, 140, 540, 440}));
    EXPECT_TRUE(controller_.pages().empty());
}

TEST_F(WindowLayoutRestoreTest, AfterARestoreNoArrangementRunsUntilTheNextPreparation) {
    const auto windows = arrangeThree();
    runTask(controller_.restore([]() -> QCoro::Task<void> { co_return; }));
    EXPECT_TRUE(controller_.restoring());
    EXPECT_THROW(runTask(controller_.arrange(LayoutMac::kDisplay, valid, std::nullopt, std::nullopt)),
                 platform::CancellationError);
    EXPECT_FALSE(runTask(controller_.discover(
        LayoutMac::kDisplay, [] {}, valid)));

    runTask(controller_.prepare(LayoutMac::kDisplay, valid, std::nullopt));
    EXPECT_FALSE(controller_.restoring());
    runTask(controller_.arrange(LayoutMac::kDisplay, valid, std::nullopt, std::nullopt));
    EXPECT_TRUE(mac().window(windows[0]).minimized);
}

TEST_F(WindowLayoutRestoreTest, GestureWindowsKeptForTheNextCaptureSurviveTheRestoreAndTakeTheirNewHalf) {
    const uint32_t a = mac().openWindow(mac().addApp("Editor"));
    mac().focus(a);
    ASSERT_EQ(cycle(LayoutMac::kDisplay, std::nullopt), WindowCycleOutcome::changed);
    ASSERT_EQ(cycle(LayoutMac::kDisplay, std::nullopt), WindowCycleOutcome::changed);
    ASSERT_TRUE(same(a, LayoutMac::kLeft));

    controller_.setGestureWindows(WindowLayoutController::GestureWindows::keepForNextCapture);
    runTask(controller_.restore([]() -> QCoro::Task<void> { co_return; }));
    EXPECT_TRUE(same(a, LayoutMac::kLeft));

    // The next capture's display has a taller Dock: its first half is lower.
    mac().change([](sim::SimState& state) { state.screenInsets.dock = 100; });
    runTask(controller_.reapplyGestureWindows(LayoutMac::kDisplay));
    EXPECT_TRUE(same(a, (Rect{0, 25, 752, 857})));
}

// The whole road of one capture over the private virtual display: one window
// in native full screen and three others, the start's adapt-and-arrange, four
// window-cycle requests, the normal stop order and the restore.
TEST_F(WindowLayoutRestoreTest, ACaptureOverThePrivateDisplayGivesEveryWindowBackAsItWas) {
    const Rect mailFrame{40, 60, 500, 400};
    const Rect notesFrame{80, 100, 520, 420};
    const Rect editorFrame{120, 140, 540, 440};
    const Rect playerFrame{200, 150, 600, 400};
    const uint32_t mail = mac().openWindow(mac().addApp("Mail"), mailFrame);
    const uint32_t notes = mac().openWindow(mac().addApp("Notes"), notesFrame);
    const uint32_t editor = mac().openWindow(mac().addApp("Editor"), editorFrame);
    const uint32_t player = mac().openWindow(mac().addApp("Player"), playerFrame);
    mac().requestFullScreen(player);
    idle();
    ASSERT_TRUE(mac().window(player).fullscreen);
    const std::string source = mac().id(player);

    // The capture start adapts the private display to 1280 by 800 at scale 1.
    VTDesktopAdapter adapter;
    std::vector<int> scales;
    const auto adapt = [&](int scale) -> QCoro::Task<AdaptedDisplay> {
        scales.push_back(scale);
        EXPECT_TRUE(co_await adapter.adaptWithWidth(1280, 800, static_cast<uint64_t>(scale)));
        for (int attempt = 0; attempt < 10 && !adapter.settleWithWidth(1280, 800, static_cast<uint64_t>(scale)); ++attempt) {
            co_await clock().pause(milliseconds(100));
        }
        co_return AdaptedDisplay{adapter.displayID(), scale};
    };
    const auto answer =
        runTask(controller_.adaptAndArrange(LayoutMac::kDisplay, 2, 1, controller_.beginArrangement(), valid, {}, adapt));
    ASSERT_NE(adapter.displayID(), 0u);
    EXPECT_EQ(answer, (AdaptedDisplay{adapter.displayID(), 1}));
    EXPECT_EQ(scales, std::vector<int>{1});
    const uint32_t display = answer.display;
    const Rect left{0, 25, 636, 705};
    const Rect right{644, 25, 636, 705};
    // The window that was in full screen is shown first; the page after it is hidden.
    EXPECT_FALSE(mac().window(player).fullscreen);
    EXPECT_TRUE(same(player, left));
    EXPECT_TRUE(same(editor, right));
    EXPECT_TRUE(mac().window(notes).minimized);
    EXPECT_TRUE(mac().window(mail).minimized);

    // The local user drags the editor aside during the session.
    const Rect dragged{300, 200, 500, 400};
    mac().change([&](sim::SimState& state) { state.userDragWindow(editor, dragged); });
    controller_.noteUserInteraction();

    // Four requests on the player, answered as the capture controller does:
    // the source's exit and the halves laid again for "source".
    mac().focus(player);
    std::vector<WindowCycleOutcome> outcomes;
    for (int request = 0; request < 4; ++request) {
        auto outcome = cycle(display, source);
        if (outcome == WindowCycleOutcome::source) {
            runTask(controller_.performPendingSourceExit());
            runTask(controller_.reapplyGestureWindows(display));
            outcome = WindowCycleOutcome::changed;
        }
        outcomes.push_back(outcome);
        if (request == 0) {
            EXPECT_TRUE(mac().window(player).fullscreen);
        }
        if (request == 1) {
            EXPECT_TRUE(same(player, left));
        }
        if (request == 2) {
            EXPECT_TRUE(same(player, right));
        }
    }
    EXPECT_EQ(outcomes, std::vector<WindowCycleOutcome>(4, WindowCycleOutcome::changed));
    EXPECT_TRUE(mac().window(player).fullscreen);

    // The normal stop: the gestures of every window but the source are undone,
    // then the restore closes the private display in its middle.
    runTask(controller_.leaveGestureFullScreen(source));
    runTask(controller_.restoreGestureWindows(source, std::nullopt));
    int closings = 0;
    bool closed = false;
    runTask(controller_.restore([&]() -> QCoro::Task<void> {
        ++closings;
        closed = adapter.closeChecked();
        for (int poll = 0; !closed && poll < 20; ++poll) {
            co_await clock().pause(milliseconds(100));
            closed = adapter.normalCloseReady();
        }
    }));
    idle();
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(mac().change([](sim::SimState& state) { return state.display(LayoutMac::kDisplay)->mirrorOf.has_value(); }));

    EXPECT_EQ(mac().window(mail).frame, mailFrame);
    EXPECT_EQ(mac().window(notes).frame, notesFrame);
    EXPECT_FALSE(mac().window(mail).minimized);
    EXPECT_FALSE(mac().window(notes).minimized);
    EXPECT_EQ(mac().window(editor).frame, dragged);
    // Back in full screen, and leaving it would put it where it was.
    EXPECT_TRUE(mac().window(player).fullscreen);
    EXPECT_EQ(mac().window(player).frame, kDisplayBounds);
    const auto record = mac().change([&](sim::SimState& state) { return state.nativeFullScreens; });
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(record.front().returnFrame, playerFrame);
}

}  // namespace
}  // namespace vantoro
