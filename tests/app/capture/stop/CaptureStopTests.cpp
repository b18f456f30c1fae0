#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/fullscreen/CaptureFullscreenCleanup.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/App/pairing/MacError.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/TaskCompletion.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/app/capture/MessageOf.h"
#include "tests/app/capture/stream/StreamSleepAssertion.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {
namespace {

using Origin = CaptureStopCoordinator::Origin;
using sim::FaultEffect;

constexpr uint32_t kBuiltIn = 1;

// A capture controller with a running stream of the built-in display, the
// stream's idle-sleep assertion and, where a test asks, the private display
// mirroring the built-in one: what a capture start leaves behind.
class CaptureStopTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        capture().callbacks.cleanupNotice = [this](const std::string& text) { notices.push_back(text); };
        originalMode = simulatedMac().read().display(kBuiltIn)->mode;
    }

    std::shared_ptr<platform::ScreenCaptureStream> startStream() {
        auto stream = openStream({}, true);
        runFor(0.1);
        if (const auto owner = capture().streamSlotForTesting().running()) owner->sleepAssertion().take();
        return stream;
    }
    std::shared_ptr<VTDesktopAdapter> mirrorOntoPrivateDisplay() {
        auto adapter = std::make_shared<VTDesktopAdapter>();
        EXPECT_TRUE(runTask(adapter->adaptWithWidth(1280, 720, 2)));
        capture().setVirtualAdapterForTesting(adapter);
        return adapter;
    }
    void stop(CaptureStopRequest wishes = CaptureStopRequest::full(false), Origin origin = Origin::external) {
        runTask(capture().stop(wishes, origin));
    }
    void addFault(const std::string& operation, FaultEffect effect, nlohmann::json value = nullptr, uint32_t count = 1) {
        simulatedMac().transact(
            [&](sim::SimState& state) { SimScenario::addFault(state, operation, effect, std::move(value), 0, count); });
    }
    void clearFaults() {
        simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });
    }
    std::string startRefusal() {
        try {
            capture().requireStartTokenForTesting();
        } catch (const MacError& refused) {
            return refused.text();
        }
        return "";
    }
    bool builtInAsItWas() const {
        const auto state = simulatedMac().read();
        const auto* display = state.display(kBuiltIn);
        return display && display->mode == originalMode && !display->mirrorOf && state.displays.size() == 1;
    }

    std::vector<std::string> notices;
    platform::DisplayMode originalMode;
};

TEST_F(CaptureStopTest, AFullStopEndsTheStreamAndGivesBackTheDisplayAudioAndSleep) {
    const auto stream = startStream();
    ASSERT_TRUE(stream->running());
    ASSERT_EQ(simulatedMac().read().powerAssertions.size(), 1u);
    mirrorOntoPrivateDisplay();
    ASSERT_FALSE(builtInAsItWas());
    const auto generation = capture().generationForTesting();

    stop();
    EXPECT_FALSE(capture().lastStopFailure()) << messageOf(capture().lastStopFailure());
    EXPECT_FALSE(stream->running());
    EXPECT_FALSE(capture().streamSlotForTesting().current());
    EXPECT_FALSE(capture().streamSlotForTesting().keptForStop());
    EXPECT_FALSE(capture().streamSlotForTesting().binding(*stream)) << "a proven stop clears the binding";
    EXPECT_EQ(streamSleepAssertion(capture()), 0u);
    EXPECT_TRUE(simulatedMac().read().powerAssertions.empty());
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_TRUE(builtInAsItWas());
    EXPECT_NO_THROW(capture().localAudio().requireRestored());
    EXPECT_EQ(capture().generationForTesting(), generation + 1);
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "normal-display-restore");
    EXPECT_EQ(capture().nativeSpacesStatus(), "Owned window moves restored. New empty desktops were kept.");
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(startRefusal(), "");
}

TEST_F(CaptureStopTest, AStreamThatRefusesToStopHoldsUntilALaterStopSucceeds) {
    const auto stream = startStream();
    // The framework's "already stopped" code, but the stream never ended: not forgiven.
    addFault("screenCaptureStreamStop", FaultEffect::fail);
    stop();
    ASSERT_TRUE(capture().lastStopFailure());
    EXPECT_EQ(messageOf(capture().lastStopFailure()), "SCStreamErrorDomain error -3808");
    EXPECT_EQ(capture().streamSlotForTesting().keptForStop(), stream);
    EXPECT_FALSE(capture().streamSlotForTesting().current());
    EXPECT_EQ(streamSleepAssertion(capture()), 0u) << "the assertion ends whatever the stop did";
    EXPECT_EQ(capture().nativeSpacesStatus(), CaptureStopTexts::captureHeld);
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "restore-owned-desktops");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::string(CaptureStopTexts::noticeHeld) + " Details: SCStreamErrorDomain error -3808");
    EXPECT_EQ(startRefusal(), CaptureStopTexts::startRefusedPending);

    clearFaults();
    stop();
    EXPECT_FALSE(capture().lastStopFailure()) << messageOf(capture().lastStopFailure());
    EXPECT_FALSE(stream->running()) << "the retained stream is the one stopped";
    EXPECT_FALSE(capture().streamSlotForTesting().keptForStop());
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(startRefusal(), "");
}

TEST_F(CaptureStopTest, TheSleepAssertionIsReleasedOnceAcrossAHeldStop) {
    startStream();
    ASSERT_EQ(simulatedMac().read().powerAssertions.size(), 1u);
    ASSERT_EQ(streamSleepAssertion(capture()), simulatedMac().read().powerAssertions[0].id);
    addFault("screenCaptureStreamStop", FaultEffect::fail);
    addFault("powerAssertionRelease", FaultEffect::fail);
    stop();
    ASSERT_TRUE(capture().lastStopFailure());
    EXPECT_EQ(streamSleepAssertion(capture()), 0u) << "a refused release still ends the stream's hold";
    EXPECT_EQ(simulatedMac().read().powerAssertions.size(), 1u) << "the power manager kept it";

    clearFaults();
    stop();
    EXPECT_FALSE(capture().lastStopFailure()) << messageOf(capture().lastStopFailure());
    EXPECT_FALSE(capture().streamSlotForTesting().keptForStop());
    EXPECT_EQ(simulatedMac().read().powerAssertions.size(), 1u) << "the kept stream's stop releases nothing again";
}

TEST_F(CaptureStopTest, AStreamTheSystemEndedIsDrainedInsteadOfStopped) {
    // The drain's deadline is real time here: the sample queues run on threads of their own.
    platform::Clock::setCurrent(nullptr);
    const auto stream = openStream({}, true);
    addFault("screenCaptureStreamFrame", FaultEffect::fail);
    ASSERT_TRUE(waitUntil([&] { return capture().streamSlotForTesting().terminalStateForTesting().systemStop.has_value(); }));
    // A stop call would fail; the drain never makes one.
    addFault("screenCaptureStreamStop", FaultEffect::fail, -3805);
    stop();
    EXPECT_FALSE(capture().lastStopFailure()) << messageOf(capture().lastStopFailure());
    EXPECT_FALSE(capture().streamSlotForTesting().keptForStop());
    EXPECT_TRUE(simulatedMac().read().hasFault("screenCaptureStreamStop"));
}

TEST_F(CaptureStopTest, TwoStopsDuringACleanupShareItsOnePass) {
    startStream();
    int passes = 0;
    platform::TaskCompletion gate;
    capture().cleanupDesktopsForTesting().restoreOwnedDesktops = [&passes, gate]() -> QCoro::Task<void> {
        ++passes;
        co_await gate.wait();
    };
    auto first = capture().stop(CaptureStopRequest::full(false), Origin::external);
    auto second = capture().stop(CaptureStopRequest::full(false), Origin::external);
    auto third = capture().stop(CaptureStopRequest::full(false), Origin::external);
    EXPECT_FALSE(first.isReady());
    EXPECT_FALSE(second.isReady());
    EXPECT_FALSE(third.isReady());
    gate.complete();
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(capture().lastStopFailure());
    EXPECT_TRUE(notices.empty());
}

TEST_F(CaptureStopTest, KeepingDisplayAndSessionStopsOnlyTheStream) {
    const auto stream = startStream();
    const auto adapter = mirrorOntoPrivateDisplay();
    int passes = 0;
    capture().cleanupDesktopsForTesting().restoreOwnedDesktops = [&passes]() -> QCoro::Task<void> {
        ++passes;
        co_return;
    };
    const auto token = capture().requireStartTokenForTesting();
    stop({true, true, true}, Origin::startTransition);
    EXPECT_FALSE(capture().lastStopFailure());
    EXPECT_FALSE(stream->running());
    EXPECT_EQ(capture().virtualAdapter(), adapter);
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "stop-stream");
    EXPECT_EQ(capture().windows().gestureWindows(), WindowLayoutController::GestureWindows::keepForNextCapture);
    EXPECT_TRUE(capture().stopCoordinator().permitsStart(token)) << "a start transition outdates no token";

    // Keeping the display but not the session restores the desktops and stops there.
    stop({true, false, false}, Origin::external);
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(capture().virtualAdapter(), adapter);
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "restore-owned-desktops");
    EXPECT_EQ(capture().windows().gestureWindows(), WindowLayoutController::GestureWindows::undoAtStop);
    EXPECT_FALSE(capture().stopCoordinator().permitsStart(token));
}

TEST_F(CaptureStopTest, AFailedDesktopRestoreHoldsBeforeTheDisplayButTheStreamFailureIsReported) {
    struct Case {
        const char* name;
        bool streamFails;
        std::string reported;
    };
    for (const auto& c : std::vector<Case>{{"desktops only", false, "Desktop restore failed."},
                                           {"stream and desktops", true, "SCStreamErrorDomain error -3808"}}) {
        SCOPED_TRACE(c.name);
        startStream();
        const auto adapter = mirrorOntoPrivateDisplay();
        int passes = 0;
        capture().cleanupDesktopsForTesting().restoreOwnedDesktops = [&passes]() -> QCoro::Task<void> {
            ++passes;
            throw MacError::message("Desktop restore failed.");
            co_return;
        };
        if (c.streamFails) addFault("screenCaptureStreamStop", FaultEffect::fail);
        stop();
        EXPECT_EQ(passes, 1) << "the desktops are restored even after a stream failure";
        EXPECT_EQ(messageOf(capture().lastStopFailure()), c.reported);
        EXPECT_EQ(capture().nativeSpacesStatus(), CaptureStopTexts::captureHeld);
        EXPECT_EQ(capture().virtualAdapter(), adapter) << "nothing after the hold ran";

        clearFaults();
        capture().cleanupDesktopsForTesting().restoreOwnedDesktops = []() -> QCoro::Task<void> { co_return; };
        stop();
        EXPECT_FALSE(capture().lastStopFailure()) << messageOf(capture().lastStopFailure());
        EXPECT_TRUE(builtInAsItWas());
    }
}

TEST_F(CaptureStopTest, APrivateDisplayThatDoesNotCloseInTimeIsKeptAndHeld) {
    startStream();
    const auto adapter = mirrorOntoPrivateDisplay();
    // The window server never removes the private display.
    addFault("releaseVirtualDisplay", FaultEffect::fail, nullptr, 100);
    stop();
    EXPECT_EQ(messageOf(capture().lastStopFailure()), CaptureStopTexts::physicalRestoreUnverified);
    EXPECT_EQ(capture().virtualAdapter(), adapter);
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "normal-display-restore");
    EXPECT_EQ(capture().nativeSpacesStatus(), "Owned window moves restored. New empty desktops were kept.")
        << "this hold leaves the status as the desktops' restore wrote it";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(CaptureStopTexts::noticeHeld, 0), 0u);
    EXPECT_EQ(startRefusal(), CaptureStopTexts::startRefusedPending);
}

TEST_F(CaptureStopTest, AFullscreenSourceOnADisplayItDidNotAdaptHoldsBeforeAnyDisplayEffect) {
    startStream();
    const auto adapter = mirrorOntoPrivateDisplay();
    // A source state the private display was never adapted for: no owned
    // preimage, no original mode.
    capture().fullscreenSourceForTesting().replaceOriginalForTesting(NativeFullscreenOriginalState{});
    stop();
    EXPECT_EQ(messageOf(capture().lastStopFailure()), CaptureFullscreenCleanup::kOwnedDisplayChanged);
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "fullscreen-owned-display-proof");
    EXPECT_EQ(capture().virtualAdapter(), adapter);
    EXPECT_FALSE(builtInAsItWas()) << "no display effect without the proof";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(CaptureStopTexts::noticeDisplayReview, 0), 0u);
    EXPECT_EQ(startRefusal(), CaptureStopTexts::startRefusedDisplayReview);
}

TEST_F(CaptureStopTest, ANoticeCarriesAtMost512CharactersOfTheHeldError) {
    const auto repeated = [](const std::string& character, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += character;
        return text;
    };
    startStream();
    for (const std::string character : {"x", "\u00e9"}) {
        SCOPED_TRACE(character);
        notices.clear();
        capture().cleanupDesktopsForTesting().restoreOwnedDesktops = [error = repeated(character, 600)]() -> QCoro::Task<void> {
            throw MacError::message(error);
            co_return;
        };
        stop();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], std::string(CaptureStopTexts::noticeHeld) + " Details: " + repeated(character, 512));
    }
}

}  // namespace
}  // namespace vantoro::testing
