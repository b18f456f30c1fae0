#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/DesktopAdaptation.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;
using std::chrono::milliseconds;

// The private display the viewer asks for outside native desktop mode.
const json kArrangedRequest = {{"virtual", true}, {"width", 1280}, {"height", 800}, {"scale", 2}};
constexpr int32_t kLeftMouseDragged = 6;
const std::string kExitRefused = "Exit full screen in the active app, then connect again. Your desktop has not been resized.";

// A capture start on the private display with native desktop mode off, over
// windows of other apps on display 1.
class CaptureAdaptAndArrangeTest : public CaptureStartTest {
protected:
    void SetUp() override {
        CaptureStartTest::SetUp();
        mac_.emplace(simulatedMac());
        capture().setNativeSpacesMode(false);
    }
    LayoutMac& mac() { return *mac_; }

    // A player in native full screen in front of three windows of three
    // other apps, each at its own frame.
    void openScene() {
        mail = mac().openWindow(mac().addApp("Mail"), kMailFrame);
        notes = mac().openWindow(mac().addApp("Notes"), kNotesFrame);
        editor = mac().openWindow(mac().addApp("Editor"), kEditorFrame);
        player = mac().openWindow(mac().addApp("Player"), kPlayerFrame);
        mac().requestFullScreen(player);
        pauseFor(milliseconds(400));
        ASSERT_TRUE(mac().window(player).fullscreen);
    }
    void closeScene() {
        mac().change([](sim::SimState& state) {
            while (!state.windows.empty()) state.closeWindow(state.windows.front().number);
        });
    }
    void stopCapture() {
        runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
        ASSERT_FALSE(capture().lastStopFailure());
    }
    size_t displayCount() { return simulatedMac().read().displays.size(); }
    std::vector<std::string> currentPage() {
        const auto& windows = capture().windows();
        return windows.page() < windows.pages().size() ? windows.pages()[windows.page()] : std::vector<std::string>{};
    }
    bool same(uint32_t window, const platform::Rect& frame) { return WindowLayoutPlan::same(mac().window(window).frame, frame); }

    static constexpr platform::Rect kMailFrame{40, 60, 500, 400};
    static constexpr platform::Rect kNotesFrame{80, 100, 520, 420};
    static constexpr platform::Rect kEditorFrame{120, 140, 540, 440};
    static constexpr platform::Rect kPlayerFrame{200, 150, 600, 400};
    uint32_t mail = 0, notes = 0, editor = 0, player = 0;

private:
    std::optional<LayoutMac> mac_;
};

TEST_F(CaptureAdaptAndArrangeTest, ThePrivateDisplayIsAdaptedArrangedStreamedAndEveryWindowGoesBackAtStop) {
    openScene();
    ASSERT_EQ(startError(kArrangedRequest), "") << "at stage " << capture().startEvidence().failureStage();
    ASSERT_TRUE(capture().virtualAdapter() && capture().streamSlotForTesting().current());
    const uint32_t surface = capture().virtualAdapter()->displayID();
    EXPECT_NE(surface, 0u);
    EXPECT_EQ(capture().streamSlotForTesting().current()->display(), surface) << "the private display streams";
    EXPECT_EQ(capture().startEvidence().failureStage(), 9);
    const auto mode = *platform::DisplayServices::currentMode(surface);
    EXPECT_EQ(capture().geometry().desktopScale(), mode.pixelWidth / mode.pointWidth);
    EXPECT_TRUE(waitUntil([&] { return capture().frameStatusCounter().counts().complete > 0; }))
        << "frames of the private display arrived";

    // The former full-screen window leads the page shown; the other pages are hidden.
    EXPECT_FALSE(mac().window(player).fullscreen);
    const auto page = currentPage();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.front(), mac().id(player));
    for (const uint32_t window : {mail, notes, editor}) {
        const bool shown = std::find(page.begin(), page.end(), mac().id(window)) != page.end();
        EXPECT_NE(mac().window(window).minimized, shown) << mac().id(window);
    }
    EXPECT_FALSE(capture().ownedDisplayForTesting()) << "this road keeps no owned-display record";
    EXPECT_TRUE(layoutCheckRunning());

    stopCapture();
    pauseFor(milliseconds(400));
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_FALSE(platform::DisplayServices::isOnline(surface));
    EXPECT_EQ(displayCount(), 1u);
    EXPECT_FALSE(simulatedMac().read().display(LayoutMac::kDisplay)->mirrorOf.has_value());
    EXPECT_EQ(mac().window(mail).frame, kMailFrame);
    EXPECT_EQ(mac().window(notes).frame, kNotesFrame);
    EXPECT_EQ(mac().window(editor).frame, kEditorFrame);
    for (const uint32_t window : {mail, notes, editor}) EXPECT_FALSE(mac().window(window).minimized);
    EXPECT_TRUE(mac().window(player).fullscreen) << "back into full screen";
    EXPECT_TRUE(failures.empty());
}

TEST_F(CaptureAdaptAndArrangeTest, AStartEndsOrStreamsAsItsAdaptationAllows) {
    enum class Outcome { refused, streams };
    struct Case {
        const char* name;
        json faults;
        Outcome outcome;
        std::string error;
        int desktopScale;
        bool yielded;
    };
    const auto fault = [](const char* operation, json rule) {
        rule["operation"] = operation;
        return rule;
    };
    const std::vector<Case> cases{
        {"an app refuses to leave full screen", json::array({fault("axSetAttribute", {{"effect", "fail"}})}), Outcome::refused,
         kExitRefused, 0, false},
        {"a fault refuses the adaptation", json::array({fault("createVirtualDisplay", {{"effect", "fail"}})}), Outcome::refused,
         DesktopAdaptation::kNotAdaptedText, 0, false},
        // The window server refuses every switch of the new display to its
        // HiDPI mode: the tries before mirroring, then each settle attempt.
        {"the display settles only at scale 1",
         json::array({fault("completeDisplayConfiguration", {{"effect", "fail"}, {"count", 20}}),
                      fault("completeDisplayConfiguration", {{"effect", "fail"}, {"count", 10}, {"skip", 1}})}),
         Outcome::streams, "", 1, false},
        {"a local click during the adaptation",
         json::array({fault("createVirtualDisplay",
                            {{"effect", "mutate"}, {"value", json::array({{{"command", "postInputEvent"}, {"type", 1}}})}})}),
         Outcome::streams, "", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openScene();
        addFaults(c.faults);
        EXPECT_EQ(startError(kArrangedRequest, false), c.error);
        if (c.outcome == Outcome::refused) {
            EXPECT_EQ(capture().startEvidence().failureStage(), 2);
            EXPECT_FALSE(capture().streamSlotForTesting().current());
            EXPECT_EQ(displayCount(), 1u) << "no private display";
        } else {
            ASSERT_TRUE(capture().streamSlotForTesting().current());
            const auto adapter = capture().virtualAdapter();
            ASSERT_TRUE(adapter);
            EXPECT_EQ(capture().streamSlotForTesting().current()->display(), adapter->displayID());
            if (c.desktopScale != 0) EXPECT_EQ(capture().geometry().desktopScale(), c.desktopScale);
            EXPECT_EQ(capture().windows().arrangementYielded(), c.yielded);
            EXPECT_EQ(layoutCheckRunning(), !c.yielded);
        }
        stopCapture();
        simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });
        closeScene();
    }
}

// A window 1400 by 700 points whose app accepts no new frame is wider than
// the 1280 points of the display adapted at scale 1: the display grows once,
// by 1400 / 1280, to 1408 by 880 pixels in the requested proportions.
TEST_F(CaptureAdaptAndArrangeTest, AWindowWiderThanTheAdaptedDisplayGrowsIt) {
    mac().openWindow(mac().addApp("Editor"), {0, 25, 1400, 700});
    addFaults(json::array({{{"operation", "axSetAttribute"}, {"effect", "fail"}, {"count", 1000}}}));
    ASSERT_EQ(startError({{"virtual", true}, {"width", 1280}, {"height", 800}, {"scale", 1}}), "")
        << "at stage " << capture().startEvidence().failureStage();
    const uint32_t surface = capture().virtualAdapter()->displayID();
    EXPECT_EQ(capture().streamSlotForTesting().current()->display(), surface);
    const auto mode = *platform::DisplayServices::currentMode(surface);
    EXPECT_EQ(mode.pixelWidth, 1408);
    EXPECT_EQ(mode.pixelHeight, 880);
    EXPECT_EQ(capture().geometry().desktopScale(), 1);
}

// No canvas holds an app of 3000 by 2500 points: the start keeps the original
// display and ends where an app too large for it ends.
TEST_F(CaptureAdaptAndArrangeTest, AMinimumAppSizeNoCanvasHoldsKeepsTheOriginalDisplay) {
    const uint32_t window = mac().openWindow(mac().addApp("Editor"), kEditorFrame);
    mac().focus(window);
    std::string error;
    try {
        runTask(capture().start(kArrangedRequest, {}, {}, platform::Size{3000, 2500}, false));
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    EXPECT_EQ(error, CaptureStartTexts::belowMinimumSize);
    EXPECT_EQ(capture().startEvidence().failureStage(), 87);
    ASSERT_TRUE(capture().geometry().canvasPlan());
    EXPECT_EQ(capture().geometry().canvasPlan()->mode, SourcePreservingCanvasPlan::Mode::originalDisplay);
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_EQ(displayCount(), 1u);
    EXPECT_EQ(mac().window(window).frame, kEditorFrame) << "nothing was arranged";
}

// One window on the private display, joined by a second while the capture runs.
TEST_F(CaptureAdaptAndArrangeTest, TheLayoutMonitorArrangesAWindowOpenedDuringTheCaptureAndLeavesADraggedOneAlone) {
    const int32_t mailApp = mac().addApp("Mail");
    const uint32_t first = mac().openWindow(mailApp, kMailFrame);
    int changes = 0;
    capture().callbacks.layoutChanged = [&] { ++changes; };
    ASSERT_EQ(startError(kArrangedRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const uint32_t surface = capture().virtualAdapter()->displayID();
    ASSERT_EQ(capture().streamSlotForTesting().current()->display(), surface);
    const platform::Rect area = capture().windows().fillArea(surface);
    ASSERT_TRUE(same(first, area)) << "one window fills the display";
    // The first picture goes out as a key frame; a loaded machine may take a while to encode it.
    ASSERT_TRUE(waitUntil([&] { return capture().encoder().counters().keyframeTotal > 0; }));
    const int64_t keyframeBytes = capture().encoder().counters().keyframeTotal;

    const int32_t notesApp = mac().addApp("Notes");
    const uint32_t second = mac().change([&](sim::SimState& state) {
        return SimScenario::addWindow(state, notesApp, {state.display(surface)->currentSpace}, kNotesFrame);
    });
    const std::vector<std::vector<std::string>> bothOnOnePage{{mac().id(first), mac().id(second)}};
    // The monitor's tick discovers the window, arranges both and then tells the session.
    EXPECT_TRUE(waitUntil([&] { return capture().windows().pages() == bothOnOnePage && changes >= 1; }));
    const auto halves = WindowLayoutPlan::frames(2, area);
    EXPECT_TRUE(same(first, halves[0]));
    EXPECT_TRUE(same(second, halves[1]));
    // The key frame asked for goes out with the next picture that differs:
    // the pointer moves onto the display.
    mac().change([&](sim::SimState& state) {
        state.hid.pointerX = area.x + (state.hid.pointerX == area.x + 20 ? 40 : 20);
        state.hid.pointerY = area.y + 20;
    });
    EXPECT_TRUE(waitUntil([&] { return capture().encoder().counters().keyframeTotal > keyframeBytes; }, std::chrono::seconds(5)))
        << "a key frame after the change";
    EXPECT_FALSE(capture().windows().limited());

    const platform::Rect dragged{100, 80, 400, 300};
    // The drag and the mouse events the capture's input monitors count.
    mac().change([&](sim::SimState& state) {
        state.userDragWindow(second, dragged);
        state.postInputEvent(kLeftMouseDragged, notesApp);
    });
    EXPECT_TRUE(waitUntil([&] { return capture().windows().limited(); })) << "the drag limited the arrangement";
    // Two more of the monitor's checks: neither may put the dragged window back.
    pauseFor(milliseconds(3000));
    EXPECT_EQ(mac().window(second).frame, dragged);
    EXPECT_TRUE(same(first, halves[0]));
    EXPECT_TRUE(layoutCheckRunning()) << "a drag is no yield of the arrangement";
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace vantoro::testing
