#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capcut/CapCutFullscreenRefresh.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/files/UserDefaults.h"
#include "platform/sim/Commands.h"
#include "platform/tasks/Clock.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/capture/CaptureStartRequests.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Case = CapCutRefreshFailure::Case;
using Files = std::vector<std::string>;

constexpr const char* kCapCutSentence =
    "The Mac display is restored. CapCut window cleanup requires local review; no window action was replayed.";
constexpr const char* kCapCutChanged = "CapCut changed during its fullscreen refresh. No further window action was issued.";

// The capture start and stop on the private display with CapCut in front of
// the simulated Mac: two large windows on the main display's desktop (so no
// main page to fill), the front one the window the refresh acts on.
class CaptureCapCutTest : public CaptureStartTest {
protected:
    static constexpr platform::Rect kFrame{120, 90, 1000, 700};

    void SetUp() override {
        CaptureStartTest::SetUp();
        VTNativeSpaceBridge::reloadForTesting();
        simulatedMac().transact([this](sim::SimState& state) {
            state.permissions.accessibility = true;
            pid_ = SimScenario::addCapCut(state);
            state.activateApp(pid_);
            const uint64_t desktop = state.display(1)->currentSpace;
            SimScenario::addWindow(state, pid_, {desktop}, {200, 150, 900, 500});
            window_ = SimScenario::addWindow(state, pid_, {desktop}, kFrame);
        });
    }

    // The owner put CapCut into full screen before the capture.
    void enterFullScreenBefore() {
        setFullScreen(true);
        ASSERT_TRUE(window().fullscreen);
    }
    void setFullScreen(bool on) {
        simulatedMac().transact([&](sim::SimState& state) {
            sim::Commands::runScript(state, {{"command", "setFullScreen"}, {"window", window_}, {"on", on}});
        });
        pauseFor(std::chrono::milliseconds(1500));
    }
    sim::Window window() { return *simulatedMac().read().window(window_); }

    // CapCut answers the next full-screen write after `skipped` ones as
    // accepted but does nothing.
    void ignoreFullScreenWriteAfter(uint32_t skipped) {
        addFaults(json::array(
            {{{"operation", "axSetAttribute"}, {"effect", "return"}, {"value", 0}, {"skip", skipped}, {"count", 1}}}));
    }
    // The next question for the app in front goes unanswered.
    void loseFrontmostOnce() { addFaults(json::array({{{"operation", "frontmostApplication"}, {"effect", "fail"}}})); }

    void stop() { runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external)); }
    QCoro::Task<void> pressKeyAfter(std::chrono::milliseconds delay) {
        auto pausing = platform::Clock::current().pause(delay);
        co_await std::move(pausing);
        simulatedMac().transact([](sim::SimState& state) { state.postInputEvent(10, 424242, 0, 0, 0); });
    }
    std::optional<Case> heldCase() {
        try {
            if (const auto failure = capture().lastStopFailure()) std::rethrow_exception(failure);
        } catch (const CapCutRefreshFailure& failure) {
            return failure.value();
        } catch (...) {
        }
        return std::nullopt;
    }
    bool startAdmitted() {
        try {
            capture().requireStartTokenForTesting();
            CapCutRefreshJournal::requireNoPending();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // The one refresh's journal files but its binding, in order.
    Files journal() {
        std::vector<fs::path> refreshes;
        for (const auto& entry : fs::directory_iterator(CapCutRefreshJournal::root())) refreshes.push_back(entry.path());
        if (refreshes.size() != 1) return {"refreshes: " + std::to_string(refreshes.size())};
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(refreshes.front())) {
            const std::string name = entry.path().filename().string();
            if (name != CapCutRefreshJournal::kBindingName) names.insert(name);
        }
        return {names.begin(), names.end()};
    }
    bool journalHas(const std::string& name) {
        const Files files = journal();
        return std::find(files.begin(), files.end(), name) != files.end();
    }

    // A started capture of full-screen CapCut whose stop then finds CapCut
    // ignoring its way back into full screen: held with CapCut out of full
    // screen on the restored display.
    void holdOnIgnoredRestore() {
        enterFullScreenBefore();
        ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
        // The leave is followed; the restore after it is not.
        ignoreFullScreenWriteAfter(1);
        stop();
        ASSERT_EQ(heldCase(), Case::held);
        EXPECT_EQ(capture().nativeSpacesStatus(), kCapCutSentence);
        EXPECT_FALSE(capture().virtualAdapter()) << "the display came back all the same";
        EXPECT_FALSE(window().fullscreen);
        ASSERT_TRUE(capture().capCutRefresh());
        EXPECT_TRUE(capture().capCutRefresh()->canObserveFinalRestoration());
        EXPECT_FALSE(startAdmitted());
        EXPECT_NE(startError(kPrivateDisplayRequest), "");
        expectHeldStop = true;
    }

    int32_t pid_ = 0;
    uint32_t window_ = 0;
};

TEST_F(CaptureCapCutTest, AFullScreenCapCutIsStreamedInFullScreenOnThePrivateDisplayAndGivenBackAtStop) {
    enterFullScreenBefore();
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto adapter = capture().virtualAdapter();
    ASSERT_TRUE(adapter);
    ASSERT_TRUE(capture().streamSlotForTesting().current());
    EXPECT_EQ(capture().streamSlotForTesting().current()->display(), adapter->displayID());
    EXPECT_TRUE(window().fullscreen);
    EXPECT_EQ(journal(), (Files{"01-prepared.json", "02-exit-armed.json", "03-exit-observed.json", "04-enter-armed.json",
                                "05-enter-observed.json"}));
    ASSERT_TRUE(capture().capCutRefresh());
    EXPECT_TRUE(capture().capCutRefresh()->entered());
    EXPECT_FALSE(capture().capCutForTesting().preDisplayExit()) << "the exit was proven before the display changed";
    EXPECT_FALSE(capture().capCutForTesting().recoveryRestricted());
    ASSERT_TRUE(capture().geometry().canvasPlan()) << "CapCut's readable canvas planned the private display";

    // A stop that would keep the display still gives CapCut back on the Mac's own.
    runTask(capture().stop({true, true, true}, CaptureStopCoordinator::Origin::external));
    ASSERT_FALSE(capture().lastStopFailure());
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_FALSE(capture().capCutRefresh());
    EXPECT_TRUE(window().fullscreen);
    EXPECT_TRUE(journalHas("complete.json"));
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "capcut-restore-fullscreen");
    EXPECT_FALSE(capture().geometry().canvasPlan());
    EXPECT_TRUE(startAdmitted());
}

TEST_F(CaptureCapCutTest, AWindowedCapCutGetsARefreshWithoutAnExitRecordAndGetsItsFrameBack) {
    ASSERT_FALSE(window().fullscreen);
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    EXPECT_EQ(journal(), (Files{"01-prepared.json", "02-enter-armed.json", "03-enter-observed.json"}));
    EXPECT_TRUE(window().fullscreen) << "not its main page: full screen on the private display";
    EXPECT_FALSE(capture().capCutForTesting().preDisplayExit()) << "no epoch, deadline or binding";

    stop();
    ASSERT_FALSE(capture().lastStopFailure());
    EXPECT_FALSE(window().fullscreen);
    EXPECT_EQ(window().frame, kFrame);
    EXPECT_TRUE(journalHas("complete.json"));
    EXPECT_TRUE(startAdmitted());
}

TEST_F(CaptureCapCutTest, AFailedLeaveIsForgivenWhenTheRestoreAfterTheDisplaySucceeds) {
    enterFullScreenBefore();
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    // The leave cannot tell who is in front; the restore tries again and succeeds.
    loseFrontmostOnce();
    stop();
    ASSERT_FALSE(capture().lastStopFailure());
    EXPECT_NE(capture().nativeSpacesStatus(), kCapCutSentence);
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_TRUE(window().fullscreen);
    EXPECT_TRUE(journalHas("complete.json"));
    EXPECT_TRUE(startAdmitted());
}

TEST_F(CaptureCapCutTest, ARestoreCapCutIgnoresHoldsWithItsOwnErrorUntilTheOwnersFullScreenIsObserved) {
    // The leave fails too (changed), but the restore's error is the one kept.
    enterFullScreenBefore();
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    loseFrontmostOnce();
    ignoreFullScreenWriteAfter(1);
    stop();
    ASSERT_EQ(heldCase(), Case::held);
    EXPECT_EQ(capture().nativeSpacesStatus(), kCapCutSentence);
    EXPECT_FALSE(window().fullscreen);
    EXPECT_FALSE(startAdmitted());
    EXPECT_FALSE(journalHas("complete.json"));

    // The owner puts CapCut back into full screen; the next stop observes it.
    setFullScreen(true);
    stop();
    ASSERT_FALSE(capture().lastStopFailure());
    EXPECT_FALSE(capture().capCutRefresh());
    EXPECT_TRUE(journalHas("complete.json"));
    EXPECT_TRUE(startAdmitted());
    EXPECT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
}

TEST_F(CaptureCapCutTest, AKeyPressedWhileAReleasedCapCutIsObservedKeepsTheHold) {
    holdOnIgnoredRestore();
    // A key press of the owner half a second into the observation.
    auto pressing = pressKeyAfter(std::chrono::milliseconds(500));
    stop();
    runTask(std::move(pressing));
    EXPECT_TRUE(capture().lastStopFailure());
    EXPECT_TRUE(capture().capCutRefresh());
    EXPECT_FALSE(journalHas("complete.json"));
    EXPECT_FALSE(startAdmitted());
}

TEST_F(CaptureCapCutTest, AFullScreenCapCutWithoutTheStartsInputWatchIsNeverTouched) {
    enterFullScreenBefore();
    // The start's stop of the capture before it asks first, then the start.
    addFaults(json::array({{{"operation", "addGlobalMonitorForEvents"}, {"effect", "fail"}, {"count", 2}}}));
    const uint64_t requests = simulatedMac().read().fullScreenRequests;
    EXPECT_EQ(startError(kPrivateDisplayRequest), kCapCutChanged);
    EXPECT_EQ(simulatedMac().read().fullScreenRequests, requests);
    EXPECT_TRUE(window().fullscreen);
    EXPECT_FALSE(fs::exists(CapCutRefreshJournal::root())) << "no journal before the refusal";
}

TEST_F(CaptureCapCutTest, AnExitCapCutIgnoresIsObservedAgainWithItsInputWatchAndReportedOnce) {
    platform::UserDefaults::standard().setBool(DiagnosticPreference::key, true);
    std::vector<std::string> reports;
    capture().remoteDiagnosticIncident = [&reports](const RemoteDiagnosticIncident& report) { reports.push_back(report.type); };
    enterFullScreenBefore();
    ignoreFullScreenWriteAfter(0);
    EXPECT_EQ(startError(kPrivateDisplayRequest), CapCutRefreshFailure(Case::held).what());
    const auto& exit = capture().capCutForTesting().preDisplayExit();
    ASSERT_TRUE(exit) << "the exit stays to be observed";
    ASSERT_TRUE(exit->binding);
    EXPECT_FALSE(capture().virtualAdapter()) << "no display was touched";

    stop();
    ASSERT_EQ(heldCase(), Case::held);
    EXPECT_EQ(capture().nativeSpacesStatus(), kCapCutSentence);
    EXPECT_TRUE(exit) << "a later stop may still observe the exit";
    capture().expireOverdueCapCutExit();
    EXPECT_TRUE(capture().releasedCapCutCleanupReconcilable());
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "cleanup"), 1) << "the held exit is reported once";
    capture().remoteDiagnosticIncident = nullptr;
    expectHeldStop = true;
}

}  // namespace
}  // namespace vantoro::testing
