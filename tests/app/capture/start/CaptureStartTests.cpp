#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/capture/startup/NativeStartupIdentityChanged.h"
#include "native/App/capture/startup/NativeStartupUnstableGeometry.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/pairing/MacError.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/tasks/Clock.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/capture/CaptureStartRequests.h"
#include "tests/app/capture/stream/StreamSleepAssertion.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

TEST_F(CaptureStartTest, APhoneRequestStreamsTheMainDisplayAtTheEncodedSizeAndKeepsTheMacAwake) {
    ASSERT_EQ(startError(kPhoneRequest), "");
    const auto stream = capture().streamSlotForTesting().current();
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->running());
    EXPECT_EQ(stream->display(), 1u);
    EXPECT_EQ(capture().startEvidence().failureStage(), 9);

    const auto expected =
        SourcePreservingCanvasPlan::encodedSize({1512, 982}, 1168, 2532, SourcePreservingCanvasPlan::SourceDetail::aspectOnly);
    const auto configuration = *capture().streamSlotForTesting().running()->configuration();
    EXPECT_EQ(configuration.width, expected.width);
    EXPECT_EQ(configuration.height, expected.height);
    EXPECT_EQ(stream->configuration(), configuration);
    EXPECT_EQ(configuration.minimumFrameInterval.timescale, 60) << "no network rate is known yet";
    const auto& numeric = capture().startEvidence().numeric();
    EXPECT_EQ(numeric["requestedWidth"], 1168);
    EXPECT_EQ(numeric["requestedHeight"], 2532);
    EXPECT_EQ(numeric["requestedScale"], 2);
    EXPECT_EQ(numeric["targetPresent"], 1);
    EXPECT_EQ(numeric["sckWidth"], 1512);
    EXPECT_EQ(numeric["layoutRequired"], 0);
    EXPECT_EQ(numeric["encodedWidth"], expected.width);
    EXPECT_EQ(capture().geometry().desktopScale(), 2);
    EXPECT_EQ(capture().streamSlotForTesting().terminalStateForTesting().startCompleted, true);
    EXPECT_EQ(mute(), 1u) << "the Mac's own output is muted while it streams";

    const auto assertions = simulatedMac().read().powerAssertions;
    ASSERT_EQ(assertions.size(), 1u);
    EXPECT_EQ(assertions[0].name, "Active authorized Brasko session");
    EXPECT_EQ(assertions[0].type, "PreventUserIdleSystemSleep");
    EXPECT_EQ(streamSleepAssertion(capture()), assertions[0].id);
    EXPECT_FALSE(layoutCheckRunning()) << "native desktop mode keeps no layout monitor";

    runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
    EXPECT_TRUE(simulatedMac().read().powerAssertions.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(CaptureStartTest, AnOwnersUnmuteDuringTheCaptureEndsItWithTheGuardsReleaseNoted) {
    platform::UserDefaults::standard().setBool(DiagnosticPreference::key, true);
    ASSERT_EQ(startError(kPhoneRequest), "");
    ASSERT_EQ(mute(), 1u);

    const auto output = simulatedMac().read().audio.defaultOutput;
    const auto unmute = runSimTool({"set-mute", QString::number(output), "0"});
    ASSERT_EQ(unmute.exitCode, 0) << unmute.err;
    ASSERT_TRUE(waitUntil([this] { return !failures.empty(); })) << "the guard's clean exit ends the session";
    EXPECT_EQ(failures, std::vector<std::string>{CaptureStartTexts::audioOutputChanged});
    const auto& rows = capture().numericTrail().rows();
    EXPECT_TRUE(std::ranges::any_of(rows, [](const auto& row) { return row[4] == 5 && row[7] == 50; }))
        << "the release is noted in the trail";
}

TEST_F(CaptureStartTest, WithoutScreenRecordingTheStartStopsBeforeMutingTheMac) {
    simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = false; });
    EXPECT_EQ(startError(kPhoneRequest), CaptureStartTexts::screenRecordingDenied);
    EXPECT_EQ(capture().startEvidence().failureStage(), 2);
    EXPECT_EQ(mute(), 0u);
    EXPECT_FALSE(capture().streamSlotForTesting().current());
}

TEST_F(CaptureStartTest, ADisplayThatNeverSettlesOrCannotBeConfirmedStartsNothing) {
    // The shareable size differs on every read.
    json sizes = json::array();
    for (int read = 0; read < 20; ++read) {
        const json display = {{"displayID", 1}, {"width", 1512 + read}, {"height", 982}};
        json rule = {{"operation", "screenCaptureShareableContent"}, {"effect", "return"}};
        rule["value"]["displays"] = json::array({display});
        sizes.push_back(rule);
    }
    addFaults(sizes);
    EXPECT_EQ(startError(kPhoneRequest), NativeStartupUnstableGeometry::text);
    EXPECT_EQ(capture().startEvidence().failureStage(), 89);
    EXPECT_FALSE(capture().streamSlotForTesting().current());
    simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });

    // A window list the confirmation cannot judge (a row that is no
    // dictionary) on every one of its reads. The list stays small: the
    // audio guard child reads the same simulated Mac on every poll, and a
    // rule of thousands of rows slowed its exit past the restoration bound.
    const json window = {{"kCGWindowNumber", 1}, {"kCGWindowOwnerPID", 1}, {"kCGWindowLayer", 0}};
    json windows = {{"operation", "onScreenWindowList"}, {"effect", "return"}, {"count", 6}};
    windows["value"] = json::array({window, 7});
    addFaults(json::array({windows}));
    EXPECT_EQ(startError(kPhoneRequest), NativeStartupUnstableGeometry::text);
    EXPECT_EQ(capture().startEvidence().failureStage(), 89);
    EXPECT_FALSE(capture().streamSlotForTesting().current());
    simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });
}

TEST_F(CaptureStartTest, ADisplayThatChangesOrIsNotShareableFailsAtItsOwnStage) {
    // The display's mode (and with it its bounds) changes during the second sample.
    addFaults(json::array({{{"operation", "screenCaptureShareableContent"},
                            {"skip", 1},
                            {"effect", "mutate"},
                            {"value", json::array({{{"command", "configureDisplay"}, {"display", 1}, {"modeID", 2}}})}}}));
    EXPECT_EQ(startError(kPhoneRequest), NativeStartupIdentityChanged::text);
    EXPECT_EQ(capture().startEvidence().failureStage(), 82);

    addFaults(json::array({{{"operation", "screenCaptureShareableContent"},
                            {"effect", "return"},
                            {"count", 1000},
                            {"value", {{"displays", json::array()}}}}}));
    EXPECT_EQ(startError(kPhoneRequest), CaptureStartTexts::targetNotReady) << "it waited out the bound";
    EXPECT_EQ(capture().startEvidence().failureStage(), 85);
    EXPECT_EQ(capture().startEvidence().numeric()["targetPresent"], 0);
}

TEST_F(CaptureStartTest, EscapeDuringReadinessMakesAYieldingStartGiveWayButTypingDoesNot) {
    const auto keyDuringSecondSample = [this](int keyCode) {
        addFaults(json::array({{{"operation", "screenCaptureShareableContent"},
                                {"skip", 1},
                                {"effect", "mutate"},
                                {"value", json::array({{{"command", "postInputEvent"}, {"type", 10}, {"keyCode", keyCode}}})}}}));
    };
    keyDuringSecondSample(53);
    EXPECT_EQ(startError(kPhoneRequest, true), "cancelled");
    EXPECT_EQ(capture().startEvidence().lastLocalInputType(), 10);
    EXPECT_FALSE(capture().streamSlotForTesting().current());

    keyDuringSecondSample(0);
    EXPECT_EQ(startError(kPhoneRequest, true), "") << "a plain letter is no interaction";
    EXPECT_TRUE(capture().streamSlotForTesting().current());
}

TEST_F(CaptureStartTest, AStreamThatFailsToStartIsLeftEndedForTheStop) {
    addFaults(json::array({{{"operation", "screenCaptureStreamStart"}, {"effect", "fail"}, {"value", -3802}}}));
    EXPECT_EQ(startError(kPhoneRequest), "SCStreamErrorDomain error -3802");
    EXPECT_EQ(capture().startEvidence().failureStage(), 9);
    const auto stream = capture().streamSlotForTesting().current();
    ASSERT_TRUE(stream) << "the stop takes the stream down, not the start";
    const auto binding = capture().streamSlotForTesting().binding(*stream);
    ASSERT_TRUE(binding);
    EXPECT_TRUE(capture().streamSlotForTesting().proven(*binding)) << "a stream that failed to start is known to have ended";
    EXPECT_EQ(streamSleepAssertion(capture()), 0u);
    EXPECT_TRUE(simulatedMac().read().powerAssertions.empty());
}

// An editor in front of display 1 (1512 by 982 points) with one window.
class CaptureStartLayoutTest : public CaptureStartTest {
protected:
    void SetUp() override {
        CaptureStartTest::SetUp();
        mac_.emplace(simulatedMac());
        pid = mac_->addApp("Editor");
    }
    uint32_t openFocused(platform::Rect frame) {
        const uint32_t window = mac_->openWindow(pid, frame);
        mac_->focus(window);
        return window;
    }
    std::string startWithMinimum(platform::Size minimum) {
        try {
            runTask(capture().start(kPhoneRequest, {}, {}, minimum, false));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    int32_t pid = 0;

private:
    std::optional<LayoutMac> mac_;
};

TEST_F(CaptureStartLayoutTest, AMinimumAppSizeTakesTheOverflowBaselineAndStreamsTheMainDisplay) {
    const uint32_t window = openFocused({200, 150, 800, 600});
    capture().setParkedUntilForTesting(platform::Clock::current().uptimeSeconds() + 60);
    ASSERT_EQ(startWithMinimum({800, 600}), "");
    ASSERT_TRUE(capture().streamSlotForTesting().current());
    EXPECT_EQ(capture().streamSlotForTesting().current()->display(), 1u);
    EXPECT_FALSE(capture().parkForTesting() && capture().parkForTesting()->adoptedByStart())
        << "the start ends its park adoption";

    // The baseline was made from the original display before anything else.
    ASSERT_TRUE(capture().geometry().originalSource());
    EXPECT_EQ(capture().geometry().originalSourceSize(), (platform::Size{1512, 982}));
    const auto& overflow = capture().sourceOverflowForTesting();
    ASSERT_TRUE(overflow);
    const SourceOverflowBaseline& baseline = overflow->baseline();
    EXPECT_EQ(baseline.binding().physical, 1u);
    EXPECT_EQ(baseline.binding().primary, window);
    EXPECT_EQ(baseline.binding().pid, pid);
    EXPECT_EQ(baseline.binding().generation, capture().generationForTesting());
    EXPECT_TRUE(baseline.originalOverflowWindows().empty());
    ASSERT_TRUE(overflow->scope());
    EXPECT_EQ(overflow->scope()->generation, capture().generationForTesting());
    EXPECT_EQ(overflow->scope()->surface, 1u);
    EXPECT_FALSE(capture().geometry().canvasPlan()) << "without a private display the source keeps its own";

    // Readiness judged the app's layout against the baseline.
    const auto& numeric = capture().startEvidence().numeric();
    EXPECT_EQ(numeric.value("layoutRequired", -1), 1);
    EXPECT_EQ(numeric.value("layoutObserved", -1), 1);
    EXPECT_EQ(numeric.value("layoutWindow", 0u), window);
    EXPECT_EQ(numeric.value("baselinePhase", -1), 3);
    EXPECT_EQ(numeric.value("baselineAccepted", -1), 1);
    EXPECT_FALSE(numeric.contains("outsideWindow"));
}

TEST_F(CaptureStartLayoutTest, AMinimumAppSizeEndsTheStartWhereTheAppCannotBeKeptWhole) {
    struct Case {
        const char* name;
        platform::Rect frame;
        platform::Size minimum;
        std::string error;
        int64_t stage;
    };
    const std::vector<Case> cases{
        {"primary window beyond the right edge",
         {1112, 150, 600, 400},
         {800, 600},
         SourceOverflowBaseline::Failure::message(SourceOverflowBaseline::Failure::Case::primaryOutside),
         86},
        {"minimum beyond the display", {200, 150, 800, 600}, {1600, 1000}, CaptureStartTexts::belowMinimumSize, 87},
        {"minimum not positive",
         {200, 150, 800, 600},
         {0, 600},
         SourceCanvasPlanFailure(SourceCanvasPlanFailure::Case::invalidGeometry).what(),
         86},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const uint32_t window = openFocused(test.frame);
        EXPECT_EQ(startWithMinimum(test.minimum), test.error);
        EXPECT_EQ(capture().startEvidence().failureStage(), test.stage);
        EXPECT_FALSE(capture().streamSlotForTesting().current());
        simulatedMac().transact([window](sim::SimState& state) { state.closeWindow(window); });
    }
}

}  // namespace
}  // namespace vantoro::testing
