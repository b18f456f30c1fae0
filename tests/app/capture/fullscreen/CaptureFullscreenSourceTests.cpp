#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/DesktopAdaptation.h"
#include "native/App/canvas/NativeFullscreenCanvas.h"
#include "native/App/canvas/NativeFullscreenInitialCanvasPlan.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/fullscreen/LocalOwnedFullscreenProbe.h"
#include "native/SpacesRuntime/fullscreen/NativeCanonicalTransientForeground.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"
#include "platform/types/Size.h"
#include "tests/app/capture/FullscreenSourceCapture.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;
using RecordPhase = FullscreenNavigationRecord::Phase;
using Nav = FullscreenNavigationJournal;

class CaptureFullscreenSourceTest : public FullscreenSourceCapture {
protected:
    // The start's error text under the caller's test `stillValid`, empty when it streamed.
    std::string startWith(json request, std::function<bool()> stillValid,
                          std::optional<platform::Size> minimumAppSize = std::nullopt) {
        try {
            runTask(capture().start(std::move(request), std::move(stillValid), {}, minimumAppSize, false));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    // A caller's test that always holds and changes the Mac once, the first
    // time the start asks it during `stage`.
    std::function<bool()> changingAtStage(int64_t stage, std::function<void(sim::SimState&)> change) {
        auto done = std::make_shared<bool>(false);
        return [this, stage, change = std::move(change), done] {
            if (!*done && capture().startEvidence().failureStage() == stage) {
                *done = true;
                simulatedMac().transact(change);
            }
            return true;
        };
    }
    // The canvas the owned-display record was prepared with.
    std::optional<NativeFullscreenCanvas> preparedCanvas() {
        const auto& owned = capture().ownedDisplayForTesting();
        if (!owned) return std::nullopt;
        const auto ledger = Ledger::decode(readAll(owned->session->directory() / DurableJournal::kFileName));
        if (!ledger.ownedDisplay) return std::nullopt;
        const auto& binding = ledger.ownedDisplay->binding;
        return NativeFullscreenCanvas{binding.width, binding.height, binding.scale};
    }
    uint32_t privateDisplay() { return capture().virtualAdapter()->displayID(); }
    // The codes of the start's evidence rows (stage 11), oldest first.
    std::vector<int64_t> evidenceCodes() {
        std::vector<int64_t> codes;
        for (const auto& row : capture().numericTrail().rows()) {
            if (row[4] == 11) codes.push_back(row[7]);
        }
        return codes;
    }
    // The canvas the private display was prepared at when the editor, a
    // compatibility app, comes to the front in full screen just after the
    // layout reading, asked for at 1260 x 2268 at `scale`.
    std::optional<NativeFullscreenCanvas> plannedForLateEditor(int64_t scale);
    bool noted(int64_t code) {
        const auto codes = evidenceCodes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // The start's error text as the owned-fullscreen probe bound to the
    // player's window, asking for an initial canvas 1440 points wide.
    std::string startAsInitialCanvasProbe() {
        const auto source = s.source();
        capture().setProcessArguments({"VantoroMac", "--probe-capture", LocalOwnedFullscreenProbe::option,
                                       std::to_string(source.window.pid), std::to_string(source.window.id),
                                       std::to_string(source.window.processEpoch), "--native-spaces", "--retina-phone",
                                       NativeFullscreenInitialCanvasPlan::option, "1440"});
        capture().localOwnedFullscreenProbe = LocalOwnedFullscreenProbe{source.window};
        return startError(kPrivateDisplayRequest);
    }
    // The start's error text when the app layout must stay whole (a minimum
    // app size), so the source is read once before the overflow baseline
    // and once more before the private display is prepared.
    std::string startKeepingTheLayout() { return startWith(kPrivateDisplayRequest, {}, platform::Size{800, 600}); }
    // Once the fit has begun, the first growth of the private display runs
    // `script` on the Mac as it resizes the display.
    std::function<bool()> duringTheGrowth(json script) {
        return changingAtStage(7, [script = std::move(script)](sim::SimState& state) {
            SimScenario::addFault(state, "applyVirtualDisplaySettings", sim::FaultEffect::mutate, script);
        });
    }
    // The canvas the private display was prepared at when the editor, a
    // compatibility app, is in front in full screen from the start, asked
    // for at `width` x `height` at scale 2.
    std::optional<NativeFullscreenCanvas> plannedForFrontEditor(int64_t width, int64_t height);
    // The player's accessibility lists no window from now on: the source
    // cannot be observed, while the window server still proves it.
    static void hideSourceFromAccessibility(sim::SimState& state, int32_t player) {
        sim::AppAccessibility answers =
            state.appAccessibility(player) ? *state.appAccessibility(player) : sim::AppAccessibility{player};
        answers.answers.push_back({0, "AXWindows", 0, json::array()});
        state.setAccessibility(answers);
    }
    // Makes the player's window spill past the display after its first change,
    // so that the fit grows the canvas once.
    void spillOnce() {
        simulatedMac().transact([&](sim::SimState& state) {
            state.setFullScreenSpill(sim::FullScreenSpill{s.player, 0, 0, 40, 0, 1});
        });
    }
};

// The video editor Resolve, a compatibility app, not in front, with one window on `space`.
int32_t addEditor(sim::SimState& state, uint64_t space, bool fullscreen) {
    const int32_t pid = SimScenario::addKnownApp(state, "com.blackmagic-design.DaVinciResolve", "DaVinci Resolve",
                                                 "/Applications/DaVinci Resolve.app/Contents/MacOS/Resolve");
    const uint32_t window = SimScenario::addWindow(state, pid, {space}, FullscreenSourceScenario::kFrame);
    for (auto& w : state.windows) {
        if (w.number == window) w.fullscreen = fullscreen;
    }
    return pid;
}

std::optional<NativeFullscreenCanvas> CaptureFullscreenSourceTest::plannedForLateEditor(int64_t scale) {
    int32_t editor = 0;
    simulatedMac().transact([&](sim::SimState& state) {
        // Display 1 shows its desktop: the first reading finds no fullscreen
        // app, and the layout reading finds no window of the app in front.
        state.setCurrentSpace(1, s.desktop);
        const uint64_t editorSpace = state.addSpace(1, sim::SpaceType::fullscreen);
        editor = addEditor(state, editorSpace, true);
        // Once the layout reading has begun, the editor comes to the front on its fullscreen Space.
        const json show = json::array({{{"command", "activateApp"}, {"pid", editor}},
                                       {{"command", "setCurrentSpace"}, {"display", 1}, {"space", editorSpace}}});
        const json arm = json::array(
            {{{"command", "addFault"}, {"operation", "managedDisplaySpaces"}, {"effect", "mutate"}, {"value", show}}});
        SimScenario::addFault(state, "axIsProcessTrusted", sim::FaultEffect::mutate, arm);
    });
    const std::string error = startWith({{"width", 1260}, {"height", 2268}, {"scale", scale}, {"virtual", true}}, {});
    const auto original = capture().fullscreenSourceForTesting().original();
    EXPECT_TRUE(original && original->source.window.pid == editor) << "the editor is the source: " << error;
    const auto prepared = preparedCanvas();
    if (!prepared) ADD_FAILURE() << "no private display was prepared: " << error;
    return prepared;
}

std::optional<NativeFullscreenCanvas> CaptureFullscreenSourceTest::plannedForFrontEditor(int64_t width, int64_t height) {
    int32_t editor = 0;
    simulatedMac().transact([&](sim::SimState& state) {
        const uint64_t editorSpace = state.addSpace(1, sim::SpaceType::fullscreen);
        editor = addEditor(state, editorSpace, true);
        state.activateApp(editor);
        state.setCurrentSpace(1, editorSpace);
    });
    const std::string error = startWith({{"width", width}, {"height", height}, {"scale", 2}, {"virtual", true}}, {});
    EXPECT_FALSE(capture().capCutRefresh()) << "only CapCut is refreshed";
    const auto original = capture().fullscreenSourceForTesting().original();
    EXPECT_TRUE(original && original->source.window.pid == editor) << "the editor is the source: " << error;
    const auto& plan = capture().geometry().canvasPlan();
    if (!plan) {
        ADD_FAILURE() << "no canvas plan: " << error;
        return std::nullopt;
    }
    EXPECT_EQ(plan->basis, SourcePreservingCanvasPlan::Basis(SourcePreservingCanvasPlan::CapCutReadability{{1280, 360}}));
    const auto prepared = preparedCanvas();
    if (!prepared) ADD_FAILURE() << "no private display was prepared: " << error;
    return prepared;
}

TEST_F(CaptureFullscreenSourceTest, TheSourceIsPreservedOnThePrivateDisplayAndStreamed) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto adapter = capture().virtualAdapter();
    ASSERT_TRUE(adapter);
    const auto stream = capture().streamSlotForTesting().current();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->display(), adapter->displayID());
    EXPECT_TRUE(waitUntil([&] { return capture().frameStatusCounter().counts().complete > 0; }))
        << "frames of the private display arrived";

    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].adaptationOrdinal, 0);
    EXPECT_EQ(written[0].phase, RecordPhase::confirmed);
    EXPECT_EQ(written[0].window, s.source().window);
    EXPECT_EQ(written[0].space, s.space);
    ASSERT_TRUE(capture().fullscreenSourceForTesting().navigationToken());
    EXPECT_EQ(capture().fullscreenSourceForTesting().navigationToken()->id, written[0].id);
    EXPECT_FALSE(capture().fullscreenSourceForTesting().adaptation()) << "the adaptation's navigation is confirmed";
    ASSERT_TRUE(capture().fullscreenSourceForTesting().original());
    EXPECT_EQ(capture().fullscreenSourceForTesting().original()->source, s.source());
    EXPECT_TRUE(simulatedMac().read().missionControl.presses.empty()) << "S was already current on the pair";
    // Readiness observed the bound source itself.
    const auto& numeric = capture().startEvidence().numeric();
    EXPECT_EQ(numeric.value("sourcePID", 0), s.player);
    EXPECT_EQ(numeric.value("sourceWindow", 0u), s.window);
    EXPECT_EQ(numeric.value("sourceSpace", uint64_t{0}), s.space);
    EXPECT_GT(numeric.value("fullFrameWidth", 0.0), 0.0);
    EXPECT_EQ(numeric.value("fullFrameWidth", 0.0), numeric.value("fullViewportWidth", -1.0));
}

TEST_F(CaptureFullscreenSourceTest, ASourceThatGrewPastThePrivateDisplayAtReadinessIsNotStreamed) {
    // At readiness's first proof the player's window reaches 40 points past the display.
    const auto stillValid = changingAtStage(82, [this](sim::SimState& state) {
        platform::Rect frame = state.window(s.window)->frame;
        frame.width += 40;
        state.moveWindow(s.window, frame);
    });
    EXPECT_EQ(startWith(kPrivateDisplayRequest, stillValid), CaptureStartTexts::fullscreenNoLongerFits);
    EXPECT_EQ(capture().startEvidence().failureStage(), 84);
    EXPECT_FALSE(capture().streamSlotForTesting().current());
}

TEST_F(CaptureFullscreenSourceTest, ASourceThatCannotBeObservedAtReadinessIsNotStreamed) {
    const auto stillValid = changingAtStage(82, [this](sim::SimState& state) { hideSourceFromAccessibility(state, s.player); });
    EXPECT_EQ(startWith(kPrivateDisplayRequest, stillValid),
              NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::unavailable).what());
    EXPECT_EQ(capture().startEvidence().failureStage(), 83);
    EXPECT_FALSE(capture().streamSlotForTesting().current());
}

TEST_F(CaptureFullscreenSourceTest, ASourceThatSpillsPastTheCanvasGrowsItOnceUnderASecondNavigation) {
    spillOnce();
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto written = records();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].adaptationOrdinal, 1);
    EXPECT_EQ(written[1].phase, RecordPhase::confirmed);
    ASSERT_TRUE(capture().fullscreenSourceForTesting().navigationToken());
    EXPECT_EQ(capture().fullscreenSourceForTesting().navigationToken()->id, written[1].id)
        << "the newer token replaced the first";
    EXPECT_EQ(capture().fullscreenSourceForTesting().navigationToken()->adaptationOrdinal, 1);
    EXPECT_EQ(capture().startEvidence().failureStage(), 9);
}

// The fit grows the canvas at scale 1 only, so a growth has one scale to try.
TEST_F(CaptureFullscreenSourceTest, AGrowthThePrivateDisplayRefusesFailsTheStartAndLeavesThePreparedGrowthForTheStop) {
    spillOnce();
    const auto stillValid = changingAtStage(7, [](sim::SimState& state) {
        // Both refresh rates the display is offered at.
        SimScenario::addFault(state, "applyVirtualDisplaySettings", sim::FaultEffect::fail, nullptr, 0, 2);
    });
    EXPECT_EQ(startWith(kPrivateDisplayRequest, stillValid), DesktopAdaptation::kNotAdaptedText);
    EXPECT_TRUE(simulatedMac().read().faults.empty());
    EXPECT_EQ(capture().startEvidence().failureStage(), 7);
    EXPECT_EQ(records().size(), 1u) << "no navigation followed the growth";
    EXPECT_TRUE(capture().fullscreenSourceForTesting().adaptation()) << "the prepared growth stays for the stop";
    ASSERT_TRUE(capture().fullscreenSourceForTesting().navigationToken());
    EXPECT_EQ(capture().fullscreenSourceForTesting().navigationToken()->adaptationOrdinal, 0);
    EXPECT_FALSE(noted(7007)) << "the adaptation's own message carries no event";
}

TEST_F(CaptureFullscreenSourceTest, LocalInputDuringAGrowthCancelsTheStartAndLeavesThePreparedGrowthForTheStop) {
    spillOnce();
    // A click reaches the player while the display is resized; the growth's
    // next check sees it.
    const json press = json::array({{{"command", "postInputEvent"}, {"type", 1}, {"pid", s.player}}});
    EXPECT_EQ(startWith(kPrivateDisplayRequest, duringTheGrowth(press)), platform::CancellationError().what());
    EXPECT_EQ(capture().startEvidence().failureStage(), 7);
    EXPECT_FALSE(capture().windows().arrangementYielded()) << "the growth did not take the route in effect";
    EXPECT_EQ(records().size(), 1u) << "no navigation followed the growth";
    EXPECT_TRUE(capture().fullscreenSourceForTesting().adaptation()) << "the prepared growth stays for the stop";
    EXPECT_FALSE(noted(7007));
}

TEST_F(CaptureFullscreenSourceTest, AKeptLayoutWithTheSameSourceOnBothReadingsProceeds) {
    ASSERT_EQ(startKeepingTheLayout(), "") << "at stage " << capture().startEvidence().failureStage();
    EXPECT_TRUE(capture().sourceOverflowForTesting());
    ASSERT_TRUE(capture().fullscreenSourceForTesting().original());
    EXPECT_EQ(capture().fullscreenSourceForTesting().original()->source, s.source());
    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].phase, RecordPhase::confirmed);
}

TEST_F(CaptureFullscreenSourceTest, AKeptLayoutWhoseSourceMovedBetweenTheReadingsIsRefusedBeforeAnyDisplayEffect) {
    // Just after the first reading the player's window goes to another
    // fullscreen Space, which becomes current: the layout the baseline would
    // be taken of is no longer on the source's Space. The first
    // reading reads the source twice (once more for its presentation), each
    // time asking twice whether other apps' windows may be read; the next
    // asking opens the layout sample that follows it.
    constexpr uint32_t kFirstReadingTrustChecks = 4;
    const uint64_t moved =
        simulatedMac().transact([](sim::SimState& state) { return state.addSpace(1, sim::SpaceType::fullscreen); });
    const json move = json::array({{{"command", "moveWindowToSpace"}, {"window", s.window}, {"space", moved}},
                                   {{"command", "setCurrentSpace"}, {"display", 1}, {"space", moved}}});
    simulatedMac().transact([&](sim::SimState& state) {
        SimScenario::addFault(state, "axIsProcessTrusted", sim::FaultEffect::mutate, move, kFirstReadingTrustChecks);
    });
    EXPECT_EQ(startKeepingTheLayout(), SourceOverflowBaseline::Failure(SourceOverflowBaseline::Failure::Case::identity).what());
    EXPECT_TRUE(simulatedMac().read().faults.empty());
    EXPECT_FALSE(capture().sourceOverflowForTesting()) << "the moved window's layout is not the source's";
    EXPECT_EQ(capture().startEvidence().failureStage(), 86);
    EXPECT_FALSE(capture().fullscreenSourceForTesting().original());
    EXPECT_FALSE(capture().ownedDisplayForTesting());
    EXPECT_FALSE(capture().virtualAdapter()) << "refused before a private display was asked for";
}

TEST_F(CaptureFullscreenSourceTest, AKeptLayoutBehindASystemNoticeKeepsItsBaseline) {
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFrontApp(state, NativeCanonicalTransientForeground::kBundle, "UserNotificationCenter",
                                 NativeCanonicalTransientForeground::kExecutable);
    });
    const std::string error = startKeepingTheLayout();
    EXPECT_TRUE(capture().sourceOverflowForTesting()) << error;
    EXPECT_GE(capture().startEvidence().failureStage(), 3) << error;
    EXPECT_NE(capture().startEvidence().failureStage(), 86) << error;
}

TEST_F(CaptureFullscreenSourceTest, ASourceBehindASystemNoticeIsStreamedUnderTheNoticeTheFitHandedOver) {
    // The notice stays in front of the source from the first reading on:
    // readiness proves the presentation the fit handed over, not the source in front.
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFrontApp(state, NativeCanonicalTransientForeground::kBundle, "UserNotificationCenter",
                                 NativeCanonicalTransientForeground::kExecutable);
    });
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    ASSERT_TRUE(capture().streamSlotForTesting().current());
    EXPECT_EQ(capture().streamSlotForTesting().current()->display(), capture().virtualAdapter()->displayID());
    EXPECT_EQ(capture().startEvidence().numeric().value("sourceWindow", 0u), s.window);
}

// A compatibility app in full screen in front from the start is no CapCut:
// it keeps a readable canvas instead of a refresh.
TEST_F(CaptureFullscreenSourceTest, AFrontCompatibilitySourceOnTheRetinaPortraitRequestGetsTheReadableDisplay) {
    EXPECT_EQ(plannedForFrontEditor(1260, 2268), (NativeFullscreenCanvas{1280, 2304, 1}));
}

TEST_F(CaptureFullscreenSourceTest, AFrontCompatibilitySourceOnTheRetinaLandscapeRequestGetsTheReadableDisplay) {
    EXPECT_EQ(plannedForFrontEditor(2532, 1170), (NativeFullscreenCanvas{1280, 592, 1}));
}

TEST_F(CaptureFullscreenSourceTest, ThePairShowingAnotherDesktopWhenTheSourceIsNavigatedToHoldsTheRunForReview) {
    // At stage 6 the pair shows the ordinary desktop D, and the Dock's press lands there again.
    const auto stillValid = changingAtStage(6, [this](sim::SimState& state) {
        state.setCurrentSpace(privateDisplay(), s.desktop);
        state.missionControl.pressLandsOn = s.desktop;
    });
    EXPECT_NE(startWith(kPrivateDisplayRequest, stillValid), "");
    EXPECT_EQ(capture().startEvidence().failureStage(), 6);
    EXPECT_FALSE(simulatedMac().read().missionControl.presses.empty()) << "the source's Space was pressed";

    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].phase, RecordPhase::unknown);
    EXPECT_FALSE(capture().fullscreenSourceForTesting().navigationToken());
    ASSERT_TRUE(capture().ownedDisplayForTesting());
    EXPECT_TRUE(capture().ownedDisplayForTesting()->session->awaitingReview());
    SpaceWriterLock other;
    try {
        other.acquire(NativeSpaceStorage::newRun(), false);
        ADD_FAILURE() << "another run took the writer lock";
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::unknown);
    }
}

TEST_F(CaptureFullscreenSourceTest, ACompatibilityAppKeptInFrontOnItsOwnDesktopEndsTheFitAfterTenRetries) {
    platform::UserDefaults::standard().setBool(DiagnosticPreference::key, true);
    constexpr uint32_t kActivations = 30;
    // At stage 7 the editor comes to the front and shows its ordinary
    // desktop on the pair; every activation of the source then answers
    // without effect, so the editor stays in front.
    const auto stillValid = changingAtStage(7, [this](sim::SimState& state) {
        const int32_t editor = addEditor(state, s.desktop, false);
        state.activateApp(editor);
        state.setCurrentSpace(privateDisplay(), s.desktop);
        SimScenario::addFault(state, "activateApplication", sim::FaultEffect::returnValue, true, 0, kActivations);
    });
    ::testing::internal::CaptureStderr();
    const std::string error = startWith(kPrivateDisplayRequest, stillValid);
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(error, NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed).what());
    EXPECT_EQ(capture().startEvidence().failureStage(), 7);
    const auto mac = simulatedMac().read();
    const auto activations = std::find_if(mac.faults.begin(), mac.faults.end(),
                                          [](const sim::FaultRule& rule) { return rule.operation == "activateApplication"; });
    ASSERT_NE(activations, mac.faults.end());
    EXPECT_EQ(kActivations - activations->count, 10u) << "one reclaim of the source per retry";
    EXPECT_TRUE(noted(7001));
    EXPECT_TRUE(noted(7009));
    const std::string line = "Fullscreen start failed at canvas-source-readiness; source=" + std::to_string(s.window) +
                             ", pid=" + std::to_string(s.player) + ", space=" + std::to_string(s.space) + ", physical=";
    EXPECT_NE(errors.find(line), std::string::npos) << errors;

    // What the stop needs to return the source stays.
    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].phase, RecordPhase::confirmed);
    ASSERT_TRUE(capture().fullscreenSourceForTesting().navigationToken());
    EXPECT_EQ(capture().fullscreenSourceForTesting().navigationToken()->id, written[0].id);
}

TEST_F(CaptureFullscreenSourceTest, TheFitsObservationsShareOneBudgetOfTenRetries) {
    spillOnce();
    // Before each of the fit's two observations (the second after the
    // growth's navigation) the editor comes to the front and the pair shows
    // the desktop, and the source's activations answer without effect: five
    // times in the first, where the sixth brings the source and its Space
    // back; every time in the second.
    constexpr uint32_t kWithoutEffect = 30;
    auto armed = std::make_shared<int>(0);
    const auto steal = [this](uint32_t withoutEffect, bool thenBack) {
        simulatedMac().transact([&](sim::SimState& state) {
            int32_t editor = 0;
            for (const auto& app : state.apps)
                if (app.bundleIdentifier == "com.blackmagic-design.DaVinciResolve") editor = app.pid;
            if (editor == 0) editor = addEditor(state, s.desktop, false);
            state.activateApp(editor);
            state.setCurrentSpace(privateDisplay(), s.desktop);
            SimScenario::addFault(state, "activateApplication", sim::FaultEffect::returnValue, true, 0, withoutEffect);
            if (!thenBack) return;
            const json back = json::array({{{"command", "setCurrentSpace"}, {"display", privateDisplay()}, {"space", s.space}},
                                           {{"command", "activateApp"}, {"pid", s.player}}});
            SimScenario::addFault(state, "activateApplication", sim::FaultEffect::mutate, back);
        });
    };
    const auto stillValid = [this, armed, steal] {
        if (capture().startEvidence().failureStage() != 7) return true;
        if (*armed == 0) {
            *armed = 1;
            steal(5, true);
        } else if (*armed == 1) {
            const auto written = records();
            if (written.size() == 2 && written[1].phase == RecordPhase::confirmed) {
                *armed = 2;
                steal(kWithoutEffect, false);
            }
        }
        return true;
    };
    EXPECT_EQ(startWith(kPrivateDisplayRequest, stillValid),
              NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed).what());
    EXPECT_EQ(*armed, 2) << "the fit grew the canvas and observed again";
    EXPECT_EQ(capture().startEvidence().failureStage(), 7);
    const auto mac = simulatedMac().read();
    const auto activations = std::find_if(mac.faults.begin(), mac.faults.end(),
                                          [](const sim::FaultRule& rule) { return rule.operation == "activateApplication"; });
    ASSERT_NE(activations, mac.faults.end());
    EXPECT_EQ(kWithoutEffect - activations->count, 4u) << "six reclaims in the first observation, four in the second";
    EXPECT_TRUE(noted(7001));
    EXPECT_TRUE(noted(7009));
}

// A compatibility app in full screen that only the reading just before the
// private display is prepared finds: the portrait request of 1260 x 2268 at
// scale 2 makes a display of 1280 x 2304 at scale 1; at scale 1 it stands.
TEST_F(CaptureFullscreenSourceTest, ALateCompatibilitySourceOnTheRetinaPortraitRequestGetsTheReadableDisplay) {
    EXPECT_EQ(plannedForLateEditor(2), (NativeFullscreenCanvas{1280, 2304, 1}));
}

TEST_F(CaptureFullscreenSourceTest, ALateCompatibilitySourceOnThePortraitRequestAtScaleOneKeepsIt) {
    EXPECT_EQ(plannedForLateEditor(1), (NativeFullscreenCanvas{1260, 2268, 1}));
}

TEST_F(CaptureFullscreenSourceTest, TheProbesInitialCanvasMakesThePrivateDisplayTheFitStartsFrom) {
    ASSERT_EQ(startAsInitialCanvasProbe(), "") << "at stage " << capture().startEvidence().failureStage();
    // 1440 points wide in the request's 16:9, at scale 1.
    EXPECT_EQ(preparedCanvas(), (NativeFullscreenCanvas{1440, 810, 1}));
    EXPECT_EQ(capture().geometry().desktopScale(), 1);
}

TEST_F(CaptureFullscreenSourceTest, TheProbesInitialCanvasWithoutAFullscreenSourceChangesNoDisplay) {
    simulatedMac().transact([&](sim::SimState& state) { state.setCurrentSpace(1, s.desktop); });
    EXPECT_EQ(startAsInitialCanvasProbe(), NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed).what());
    EXPECT_FALSE(capture().ownedDisplayForTesting());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().original());
}

}  // namespace
}  // namespace vantoro::testing
