#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/activelayout/ActiveCanvasLayoutProbe.h"
#include "native/App/activelayout/CanvasGeometryRequirement.h"
#include "native/App/activelayout/CanvasIntentProbe.h"
#include "native/App/activelayout/CanvasLayoutReadback.h"
#include "native/App/activelayout/NativeCanvasProbeFailure.h"
#include "native/App/activelayout/SourceOverflowBaseline.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using Probe = NativeCanvasProbeFailure::Case;
using Reason = SourceOverflowBaseline::Reason;
using platform::Rect;

namespace {

constexpr uint32_t kDisplay = LayoutMac::kDisplay;
constexpr Rect kViewport{0, 0, 1512, 982};
// Half of the palette (200 of its 400 points) reaches beyond the right edge.
constexpr Rect kPaletteFrame{1312, 300, 400, 300};
constexpr Rect kMainFrame{200, 150, 800, 600};

// An editor in front with its main window inside the display and a
// floating palette behind it, half off the right edge.
class ActiveCanvasLayoutTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        mac_.emplace(simulatedMac());
        pid = mac_->addApp("Editor");
        palette = mac_->change([&](sim::SimState& state) {
            return SimScenario::addWindow(state, pid, {state.display(kDisplay)->currentSpace}, kPaletteFrame, "AXFloatingWindow");
        });
        main = mac_->openWindow(pid, kMainFrame);
        mac_->focus(main);
    }

    LayoutMac& mac() { return *mac_; }

    ActiveCanvasLayout sample(const std::optional<NativeFullscreenSource>& source = std::nullopt) {
        return ActiveCanvasLayoutProbe::sample(kDisplay, 1512, 982, source);
    }

    Probe failure() {
        try {
            sample();
        } catch (const NativeCanvasProbeFailure& failure) {
            return failure.value();
        }
        ADD_FAILURE() << "the sample was taken";
        return Probe::unavailable;
    }

    SourceOverflowBaseline baselineOf(const ActiveCanvasLayout& layout) {
        const auto uuid = mac().change([](sim::SimState& state) { return state.display(kDisplay)->uuid; });
        return SourceOverflowBaseline({kDisplay, uuid, main, layout.pid, layout.birth, layout.space, 1, 0}, layout, kViewport);
    }

    void moveWindow(uint32_t window, Rect frame) {
        mac().change([&](sim::SimState& state) { state.moveWindow(window, frame); });
    }

    void addFault(const std::string& operation, nlohmann::json script, uint32_t skip) {
        mac().change([&](sim::SimState& state) {
            SimScenario::addFault(state, operation, sim::FaultEffect::mutate, std::move(script), skip);
        });
    }

    int32_t pid = 0;
    uint32_t palette = 0;
    uint32_t main = 0;

private:
    std::optional<LayoutMac> mac_;
};

TEST_F(ActiveCanvasLayoutTest, SamplesAPaletteHalfOffScreenAndConfirmsIt) {
    const auto layout = sample();
    EXPECT_EQ(layout.pid, pid);
    EXPECT_NE(layout.birth, 0u);
    EXPECT_EQ(layout.window, main);
    EXPECT_FALSE(layout.contained);
    EXPECT_FALSE(layout.compatible);
    EXPECT_EQ(layout.cgWidth, 800);
    EXPECT_EQ(layout.requiredWidth, 0);
    EXPECT_EQ(layout.space, mac().change([](sim::SimState& state) { return state.display(kDisplay)->currentSpace; }));
    ASSERT_EQ(layout.examinedFrames.size(), 2u);
    const auto& floating = layout.examinedFrames[0].window == palette ? layout.examinedFrames[0] : layout.examinedFrames[1];
    EXPECT_EQ(floating.cg, kPaletteFrame);
    EXPECT_EQ(floating.subrole, 5);
    EXPECT_EQ(floating.main, false);
    EXPECT_EQ(floating.focused, false);
    EXPECT_EQ(floating.modal, false);
    EXPECT_EQ(floating.minimized, false);
    EXPECT_EQ(floating.spaces, std::set<uint64_t>{layout.space});
    EXPECT_EQ(layout.visibleGeometry.size(), 2u);
    EXPECT_EQ(layout.knownWindowIDs, layout.visibleWindowIDs);
    EXPECT_FALSE(layout.startupPresentation);

    EXPECT_EQ(sample(), layout) << "two samples of an unchanged screen are equal";
    EXPECT_TRUE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport));
    EXPECT_TRUE(CanvasLayoutReadback::matchesStartup(layout, std::nullopt, kDisplay, kViewport));

    const auto baseline = baselineOf(layout);
    EXPECT_EQ(baseline.originalOverflowWindows(), std::set<uint32_t>{palette});
    EXPECT_EQ(baseline.allowances().at(palette).cgEdges, (CanvasOverflowEdges{0, 0, 200, 0}));
    EXPECT_EQ(baseline.evaluate(layout, kViewport, SourceOverflowBaseline::Phase::startup),
              (SourceOverflowBaseline::Decision{true, 1, 0, Reason::accepted, 0, 0}));
}

TEST_F(ActiveCanvasLayoutTest, JudgesLaterReadingsAgainstTheBaseline) {
    const auto first = sample();
    const auto baseline = baselineOf(first);
    const auto judge = [&](const ActiveCanvasLayout& layout) {
        return baseline.evaluate(layout, kViewport, SourceOverflowBaseline::Phase::monitoring);
    };

    moveWindow(palette, {1313, 300, 400, 300});
    EXPECT_FALSE(CanvasLayoutReadback::matches(first, kDisplay, kViewport)) << "a recorded window moved by one point";
    const auto further = judge(sample());
    EXPECT_EQ(further.reason, Reason::reachesFurther);
    EXPECT_EQ(further.window, palette);
    EXPECT_FALSE(further.visibilityPreserved);

    moveWindow(palette, {1000, 300, 400, 300});
    EXPECT_EQ(judge(sample()).reason, Reason::accepted) << "back inside the display";

    mac().change([&](sim::SimState& state) { state.closeWindow(palette); });
    const auto closed = judge(sample());
    EXPECT_EQ(closed, (SourceOverflowBaseline::Decision{true, 0, 0, Reason::accepted, 0, 0}));
}

TEST_F(ActiveCanvasLayoutTest, ReadbackRefusesWhatTheScreenNoLongerShows) {
    const auto layout = sample();
    Rect halfPoint = kViewport;
    halfPoint.width += 0.5;
    EXPECT_FALSE(CanvasLayoutReadback::matches(layout, kDisplay, halfPoint));

    const uint32_t elsewhere = mac().openWindow(pid, {5000, 100, 300, 200});
    EXPECT_FALSE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport)) << "a new window off the display";
    mac().change([&](sim::SimState& state) { state.closeWindow(elsewhere); });
    EXPECT_TRUE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport));

    const int32_t other = mac().addApp("Other");
    mac().change([&](sim::SimState& state) { state.activateApp(other); });
    EXPECT_FALSE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport)) << "another app in front";
    mac().change([&](sim::SimState& state) { state.activateApp(pid); });
    EXPECT_TRUE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport));

    mac().change([&](sim::SimState& state) { state.rebirthProcess(pid); });
    EXPECT_FALSE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport)) << "relaunched under the same pid";
}

TEST_F(ActiveCanvasLayoutTest, ReadbackIgnoresAnAccessibilityFrameAndRefusesAnotherSpace) {
    const auto layout = sample();
    mac().change([&](sim::SimState& state) {
        sim::AppAccessibility answers;
        answers.pid = pid;
        answers.answers.push_back({palette, "AXSize", 0, {{"width", 410}, {"height", 300}}});
        state.setAccessibility(answers);
    });
    EXPECT_TRUE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport));

    mac().change([&](sim::SimState& state) {
        const uint64_t extra = state.addSpace(kDisplay, sim::SpaceType::ordinary);
        for (auto& window : state.windows) {
            if (window.number == palette) window.spaces.insert(extra);
        }
    });
    EXPECT_FALSE(CanvasLayoutReadback::matches(layout, kDisplay, kViewport)) << "the palette joined another Space";
}

TEST_F(ActiveCanvasLayoutTest, MatchesStartupRefusesAnotherSourceWindowWithoutReadingTheList) {
    const auto layout = sample();
    NativeFullscreenSource source{Window{palette, pid, layout.birth}, layout.space};
    mac().change([](sim::SimState& state) { SimScenario::addFault(state, "onScreenWindowList", sim::FaultEffect::fail); });
    EXPECT_FALSE(CanvasLayoutReadback::matchesStartup(layout, source, kDisplay, kViewport));
    const auto faults = mac().change([](sim::SimState& state) { return state.faults.size(); });
    EXPECT_EQ(faults, 1u) << "the window list was not read";
}

TEST_F(ActiveCanvasLayoutTest, AnotherAppInFrontOrAnotherSpaceDuringTheSampleIsChanged) {
    const int32_t other = mac().addApp("Other");
    addFault("frontmostApplication", nlohmann::json::array({{{"command", "activateApp"}, {"pid", other}}}), 1);
    EXPECT_EQ(failure(), Probe::changed);

    mac().change([&](sim::SimState& state) { state.activateApp(pid); });
    const uint64_t extra = mac().change([](sim::SimState& state) { return state.addSpace(kDisplay, sim::SpaceType::ordinary); });
    addFault("currentSpace", nlohmann::json::array({{{"command", "setCurrentSpace"}, {"display", kDisplay}, {"space", extra}}}),
             1);
    EXPECT_EQ(failure(), Probe::changed);
}

TEST_F(ActiveCanvasLayoutTest, SystemAppsInFrontAreNeverSampled) {
    struct Row {
        std::string bundle;
        std::string executable;
        std::optional<Probe> expected;
    };
    const std::vector<Row> rows{
        {"com.apple.loginwindow", "/System/Library/CoreServices/loginwindow.app/Contents/MacOS/loginwindow", Probe::unavailable},
        {"com.apple.dock", "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", Probe::unavailable},
        {"com.apple.controlcenter", "/System/Library/CoreServices/ControlCenter.app/Contents/MacOS/ControlCenter",
         Probe::unavailable},
        {"com.apple.WindowManager", "/System/Library/CoreServices/WindowManager.app/Contents/MacOS/WindowManager",
         Probe::unavailable},
        {"com.apple.Spotlight", "/System/Library/CoreServices/Spotlight.app/Contents/MacOS/Spotlight", Probe::unavailable},
        {"com.apple.Spotlight", "/Applications/Spotlight.app/Contents/MacOS/Spotlight", std::nullopt},
        {NativeCanonicalTransientForeground::kBundle, NativeCanonicalTransientForeground::kExecutable, Probe::unavailable},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bundle + " at " + row.executable);
        const int32_t front = mac().change([&](sim::SimState& state) {
            const int32_t started = SimScenario::addFrontApp(state, row.bundle, "Front", row.executable);
            state.activateApp(started);
            SimScenario::addWindow(state, started, {state.display(kDisplay)->currentSpace}, {300, 300, 200, 200});
            return started;
        });
        if (row.expected) {
            EXPECT_EQ(failure(), *row.expected);
        } else {
            EXPECT_EQ(sample().pid, front);
        }
        mac().change([&](sim::SimState& state) { state.endProcess(front); });
        mac().focus(main);
    }
}

TEST_F(ActiveCanvasLayoutTest, SizesAndContainmentFollowBothFrames) {
    const auto withAccessibilityFrame = [&](uint32_t window, Rect frame) {
        mac().change([&](sim::SimState& state) {
            sim::AppAccessibility answers;
            answers.pid = pid;
            answers.answers.push_back({window, "AXPosition", 0, {{"x", frame.x}, {"y", frame.y}}});
            answers.answers.push_back({window, "AXSize", 0, {{"width", frame.width}, {"height", frame.height}}});
            state.setAccessibility(answers);
        });
    };
    mac().change([&](sim::SimState& state) { state.closeWindow(palette); });

    moveWindow(main, {-0.5, 0, 1513, 600});
    EXPECT_EQ(sample().requiredWidth, 0) << "exactly one point wider";
    EXPECT_TRUE(sample().contained);
    moveWindow(main, {-0.75, 0, 1513.5, 600});
    EXPECT_EQ(sample().requiredWidth, 1513.5);

    moveWindow(main, kMainFrame);
    withAccessibilityFrame(main, {kMainFrame.x, kMainFrame.y, kMainFrame.width, 983.5});
    const auto tall = sample();
    EXPECT_EQ(tall.requiredHeight, 983.5);
    EXPECT_FALSE(tall.contained);
    EXPECT_EQ(tall.axWidth, 800);

    withAccessibilityFrame(main, {1512 - 800 + 1.5, 150, 800, 600});
    moveWindow(main, {1512 - 800, 150, 800, 600});
    EXPECT_FALSE(sample().contained) << "the Accessibility frame sticks out 1.5 points";
}

TEST_F(ActiveCanvasLayoutTest, WindowsItCannotExamineMakeTheSampleFail) {
    // All on-screen windows on another part of the global space: nothing examined.
    moveWindow(main, {4000, 100, 800, 600});
    moveWindow(palette, {5000, 100, 400, 300});
    EXPECT_EQ(failure(), Probe::changed);
    moveWindow(main, kMainFrame);
    moveWindow(palette, kPaletteFrame);

    mac().change([&](sim::SimState& state) {
        sim::AppAccessibility answers;
        answers.pid = pid;
        answers.answers.push_back({main, "AXRole", 0, "AXGroup"});
        answers.answers.push_back({palette, "AXRole", 0, "AXGroup"});
        state.setAccessibility(answers);
    });
    EXPECT_EQ(failure(), Probe::changed) << "no window has the window role";

    mac().change([&](sim::SimState& state) {
        sim::AppAccessibility answers;
        answers.pid = pid;
        answers.unlisted = {main, palette};
        state.setAccessibility(answers);
    });
    EXPECT_EQ(failure(), Probe::changed) << "an empty Accessibility window list";

    mac().change([&](sim::SimState& state) { state.setAccessibility(sim::AppAccessibility{pid}); });
    const uint32_t flat = mac().openWindow(pid, {9000, 0, 100, 0});
    EXPECT_EQ(failure(), Probe::unavailable) << "a zero-height entry, even off the display";
    mac().change([&](sim::SimState& state) { state.closeWindow(flat); });
    mac().focus(main);

    mac().change([&](sim::SimState& state) {
        for (int index = 0; index < 63; ++index) {
            SimScenario::addWindow(state, pid, {state.display(kDisplay)->currentSpace}, {20.0 + index, 40, 100, 100});
        }
    });
    EXPECT_EQ(failure(), Probe::unavailable) << "65 Accessibility windows";
}

TEST_F(ActiveCanvasLayoutTest, EqualAreasKeepTheWindowListedFirst) {
    moveWindow(palette, {900, 100, 800, 600});
    moveWindow(main, {0, 100, 800, 600});
    EXPECT_EQ(sample().window, main) << "Accessibility lists the front window first";
}

TEST_F(ActiveCanvasLayoutTest, ANoticeInFrontWithoutAStartupSourceIsUnavailable) {
    mac().change([](sim::SimState& state) {
        SimScenario::addFrontApp(state, NativeCanonicalTransientForeground::kBundle, "UserNotificationCenter",
                                 NativeCanonicalTransientForeground::kExecutable);
    });
    EXPECT_EQ(failure(), Probe::unavailable);
}

// The capture start's wait for the window a canvas intent was measured on.
TEST_F(ActiveCanvasLayoutTest, ACanvasIntentHoldsItsMinimumOnlyWhileItsWindowStaysInFront) {
    const auto layout = sample();
    CaptureCanvasIntent intent;
    intent.mode = CaptureCanvasIntent::Mode::compatible;
    intent.pid = layout.pid;
    intent.birth = layout.birth;
    intent.window = layout.window;
    intent.space = layout.space;
    intent.minimumWidth = 1400;
    intent.minimumHeight = 900;
    const auto always = [] { return true; };
    const auto probe = [&](const CaptureCanvasIntent& asked) {
        return runTask(CanvasIntentProbe::minimumSize(asked, kDisplay, always));
    };
    EXPECT_EQ(probe(intent), (platform::Size{1400, 900}));
    CaptureCanvasIntent readable = intent;
    readable.mode = CaptureCanvasIntent::Mode::readable;
    EXPECT_EQ(probe(readable), std::nullopt) << "a readable canvas keeps no minimum";
    CaptureCanvasIntent moved = intent;
    moved.window = palette;
    EXPECT_EQ(probe(moved), std::nullopt) << "another window in front: the start goes on without the minimum";

    EXPECT_THROW(runTask(CanvasIntentProbe::minimumSize(intent, kDisplay, [] { return false; })), platform::CancellationError);
    // The login window in front is never sampled: twelve samples decide nothing.
    mac().change([](sim::SimState& state) { state.screenLocked = true; });
    try {
        probe(intent);
        ADD_FAILURE() << "the probe ended";
    } catch (const NativeCanvasProbeFailure& failure) {
        EXPECT_EQ(failure.value(), Probe::unavailable);
    }
}

TEST(CanvasGeometryRequirementTest, RefusesAnUnusableRectangle) {
    const Rect window{0, 0, 100, 100};
    EXPECT_THROW(CanvasGeometryRequirement::overflow(window, window, {0, 0, 0, 982}), CanvasGeometryRequirement::Failure);
    EXPECT_THROW(CanvasGeometryRequirement::overflow({2'000'000, 0, 10, 10}, window, kViewport),
                 CanvasGeometryRequirement::Failure);
    const auto size = CanvasGeometryRequirement::overflow({0, 0, 1513, 100}, {0, 0, 100, 984}, kViewport);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 984);
}

}  // namespace
