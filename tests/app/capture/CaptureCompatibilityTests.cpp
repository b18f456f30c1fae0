#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "native/App/canvas/EmptyCompatibilitySpace.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/layout/WindowLayoutPlan.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

namespace vantoro {
namespace {

using testing::LayoutMac;
using testing::runTask;
using CycleOutcome = WindowCycleOutcome;

constexpr const char* kCapCutBundle = "com.lemon.lvoverseas";
constexpr const char* kCapCutExecutable = "/Applications/CapCut.app/Contents/MacOS/CapCut";

class CaptureCompatibilityTest : public testing::CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        VTNativeSpaceBridge::reloadForTesting();
        mac_.emplace(simulatedMac());
        platform::UserDefaults::standard().setBool(DiagnosticPreference::key, true);
    }
    LayoutMac& mac() { return *mac_; }
    void idle() { runTask(clock().pause(std::chrono::milliseconds(400))); }

    int32_t addCapCut() {
        return mac().change([](sim::SimState& state) {
            return testing::SimScenario::addKnownApp(state, kCapCutBundle, "CapCut", kCapCutExecutable);
        });
    }
    // The capture start's record of a native-fullscreen source window.
    void recordFullscreenSource(uint32_t number) {
        const sim::Window window = mac().window(number);
        NativeFullscreenOriginalState original;
        original.source.window = {window.number, window.ownerPid, window.ownerBirth};
        original.source.space = *window.spaces.begin();
        original.frame = {window.frame.x, window.frame.y, window.frame.width, window.frame.height};
        original.viewport = {0, 0, 1512, 982};
        capture().fullscreenSourceForTesting().replaceOriginalForTesting(original);
    }
    CycleOutcome cycle(WindowLayoutController::StillValid stillValid = [] { return true; }) {
        return runTask(capture().cycleWindow(LayoutMac::kDisplay, std::move(stillValid)));
    }
    bool same(uint32_t window, const platform::Rect& frame) { return WindowLayoutPlan::same(mac().window(window).frame, frame); }
    // The codes of the evidence rows (stage 11) in the trail, oldest first.
    std::vector<int64_t> evidenceCodes() {
        std::vector<int64_t> codes;
        for (const auto& row : capture().numericTrail().rows())
            if (row[4] == 11) codes.push_back(row[7]);
        return codes;
    }
    int32_t frontPid() { return platform::FrontmostApplication::current().value().pid.value(); }
    // The frontmost application answers as this process itself.
    void putThisProcessInFront() {
        mac().change([](sim::SimState& state) {
            testing::SimScenario::addFault(state, "frontmostApplication", sim::FaultEffect::returnValue,
                                           {{"pid", static_cast<int32_t>(::getpid())}});
        });
    }

    std::optional<LayoutMac> mac_;
};

TEST_F(CaptureCompatibilityTest, CyclingTheFullscreenSourceTakesItOutOntoTheFirstHalfAndAnswersChanged) {
    const uint32_t player = mac().openWindow(mac().addApp("Player"));
    mac().requestFullScreen(player);
    idle();
    mac().focus(player);
    recordFullscreenSource(player);
    ASSERT_EQ(capture().fullscreenSourceForTesting().windowID(), mac().id(player));

    EXPECT_EQ(cycle(), CycleOutcome::changed);
    EXPECT_FALSE(mac().window(player).fullscreen);
    EXPECT_TRUE(same(player, LayoutMac::kLeft));
    EXPECT_TRUE(capture().fullscreenSourceForTesting().leftFullScreen());
    EXPECT_FALSE(capture().layoutBusy());
    EXPECT_EQ(evidenceCodes(), std::vector<int64_t>{7035});
}

TEST_F(CaptureCompatibilityTest, AnotherWindowCyclesAsTheLayoutControllerAnswersAndWithoutASourceNoneIsNamed) {
    const uint32_t mail = mac().openWindow(mac().addApp("Mail"));
    mac().focus(mail);
    EXPECT_EQ(capture().fullscreenSourceForTesting().windowID(), std::nullopt);
    EXPECT_EQ(cycle(), CycleOutcome::changed);
    EXPECT_TRUE(mac().window(mail).fullscreen);
    EXPECT_FALSE(capture().fullscreenSourceForTesting().leftFullScreen());
    EXPECT_TRUE(evidenceCodes().empty());
}

TEST_F(CaptureCompatibilityTest, ACompatibilityAppsWindowIsNeverCycled) {
    const uint32_t editor = mac().openWindow(addCapCut());
    mac().focus(editor);
    const platform::Rect before = mac().window(editor).frame;
    EXPECT_EQ(cycle(), CycleOutcome::fullscreen);
    EXPECT_EQ(mac().window(editor).frame, before);
    EXPECT_FALSE(mac().window(editor).fullscreen);
}

TEST_F(CaptureCompatibilityTest, ACycleAskedForWhileAnotherLayoutStepRunsAnswersBusyAndChangesNothing) {
    const uint32_t mail = mac().openWindow(mac().addApp("Mail"));
    mac().focus(mail);
    std::optional<CycleOutcome> nested;
    std::optional<platform::Rect> frameDuringNested;
    const CycleOutcome outer = cycle([&] {
        if (!nested) {
            EXPECT_TRUE(capture().layoutBusy());
            frameDuringNested = mac().window(mail).frame;
            nested = runTask(capture().cycleWindow(LayoutMac::kDisplay, [] { return true; }));
            EXPECT_EQ(mac().window(mail).frame, *frameDuringNested);
        }
        return true;
    });
    EXPECT_EQ(nested, CycleOutcome::busy);
    EXPECT_EQ(outer, CycleOutcome::changed);
    EXPECT_FALSE(capture().layoutBusy());
}

TEST_F(CaptureCompatibilityTest, TheCapturesAppIsReclaimedOnlyFromThisAppOrACompatibilityApp) {
    const int32_t player = mac().addApp("Player");
    const int32_t capCut = addCapCut();
    const int32_t mail = mac().addApp("Mail");
    const auto bringToFront = [&](int32_t pid) { mac().change([&](sim::SimState& state) { state.activateApp(pid); }); };

    // CapCut in front: the capture's app comes back.
    bringToFront(capCut);
    EXPECT_TRUE(capture().reclaimFromCompatibilityAppForTesting(player));
    EXPECT_EQ(frontPid(), player);
    EXPECT_EQ(evidenceCodes(), std::vector<int64_t>{7042});
    // Already in front, or another ordinary app in front: nothing to do.
    EXPECT_FALSE(capture().reclaimFromCompatibilityAppForTesting(player));
    bringToFront(mail);
    EXPECT_FALSE(capture().reclaimFromCompatibilityAppForTesting(player));
    EXPECT_EQ(frontPid(), mail);
    // A compatibility app is not brought back this way.
    putThisProcessInFront();
    EXPECT_FALSE(capture().reclaimFromCompatibilityAppForTesting(capCut));

    // This application in front: the capture's app comes back, unless the
    // owner's Space return takes care of it.
    putThisProcessInFront();
    int returns = 0;
    capture().callbacks.returnToOwnerSpace = [&] { return ++returns == 1; };
    EXPECT_TRUE(capture().reclaimFromCompatibilityAppForTesting(player));
    EXPECT_EQ(frontPid(), mail);
    putThisProcessInFront();
    EXPECT_TRUE(capture().reclaimFromCompatibilityAppForTesting(player));
    EXPECT_EQ(returns, 2);
    EXPECT_EQ(frontPid(), player);
    // Only the reclaims issued are noted: through the Space return, then directly.
    EXPECT_EQ(evidenceCodes(), (std::vector<int64_t>{7042, 7043, 7042}));
}

TEST_F(CaptureCompatibilityTest, TheLayoutRefreshReportsAChangeOnlyForItsOwnStream) {
    const auto stream = openStream({}, false);
    const uint32_t mail = mac().openWindow(mac().addApp("Mail"));
    int announced = 0;
    int changed = 0;
    capture().callbacks.layoutWillChange = [&] { ++announced; };
    capture().callbacks.layoutChanged = [&] { ++changed; };

    runTask(capture().refreshLayoutForTesting(LayoutMac::kDisplay, capture().generationForTesting(), stream));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(same(mail, LayoutMac::kUsable));

    // A capture that moved on, or another stream: the refresh touches nothing.
    const uint32_t notes = mac().openWindow(mac().addApp("Notes"));
    const platform::Rect opened = mac().window(notes).frame;
    runTask(capture().refreshLayoutForTesting(LayoutMac::kDisplay, capture().generationForTesting() - 1, stream));
    const auto replacement = openStream({}, false);
    runTask(capture().refreshLayoutForTesting(LayoutMac::kDisplay, capture().generationForTesting(), stream));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(mac().window(notes).frame, opened);
    EXPECT_FALSE(capture().layoutBusy());
}

TEST(EmptyCompatibilitySpaceTest, TheNextArrowTurnsBackAtEitherEnd) {
    struct Case {
        const char* arrow;
        int64_t index;
        int64_t count;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"ArrowRight", 2, 3, "ArrowLeft"},  {"ArrowRight", 1, 3, "ArrowRight"}, {"ArrowLeft", 0, 3, "ArrowRight"},
        {"ArrowLeft", 1, 3, "ArrowLeft"},   {"ArrowLeft", 0, 1, std::nullopt},  {"ArrowRight", 3, 3, std::nullopt},
        {"ArrowLeft", -1, 3, std::nullopt},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(EmptyCompatibilitySpace::nextArrow(item.arrow, item.index, item.count), item.expected)
            << item.arrow << " " << item.index << "/" << item.count;
    }
}

TEST_F(CaptureCompatibilityTest, AnEmptyCompatibilitySpaceSendsTheSwipeOnUnlessAWindowStillShowsThere) {
    const int32_t capCut = addCapCut();
    const uint32_t editor = mac().openWindow(capCut);
    mac().requestFullScreen(editor);
    idle();
    const uint64_t desktop = testing::SimScenario::spacesOf(simulatedMac().read(), LayoutMac::kDisplay).front();
    // The full-screen window fills its Space: it is not empty.
    EXPECT_EQ(EmptyCompatibilitySpace::step(LayoutMac::kDisplay, "ArrowRight"), std::nullopt);

    // The editor's window went back to the desktop; a 200-point panel of the
    // app stays on its full-screen Space, the last of the display's Spaces.
    const uint64_t fullscreenSpace = mac().window(editor).spaces.count(desktop) ? 0 : *mac().window(editor).spaces.begin();
    ASSERT_NE(fullscreenSpace, 0u);
    mac().change([&](sim::SimState& state) { state.moveWindowToSpace(editor, desktop); });
    const uint32_t panel = mac().change([&](sim::SimState& state) {
        return testing::SimScenario::addWindow(state, capCut, {fullscreenSpace}, {100, 100, 400, 200});
    });
    EXPECT_EQ(EmptyCompatibilitySpace::step(LayoutMac::kDisplay, "ArrowRight"), "ArrowLeft");
    EXPECT_EQ(EmptyCompatibilitySpace::step(LayoutMac::kDisplay, "ArrowLeft"), "ArrowLeft");

    mac().change([&](sim::SimState& state) { state.growWindow(panel, 0, 1); });
    EXPECT_EQ(EmptyCompatibilitySpace::step(LayoutMac::kDisplay, "ArrowRight"), std::nullopt);

    // A desktop is left to the swipe.
    mac().change([&](sim::SimState& state) { state.closeWindow(panel); });
    mac().change([&](sim::SimState& state) { state.setCurrentSpace(LayoutMac::kDisplay, desktop); });
    EXPECT_EQ(EmptyCompatibilitySpace::step(LayoutMac::kDisplay, "ArrowRight"), std::nullopt);
}

}  // namespace
}  // namespace vantoro
