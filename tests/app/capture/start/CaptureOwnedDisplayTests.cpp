#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/start/CapturePark.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeOwnedDisplayPreparation.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"
#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/capture/CaptureStartRequests.h"
#include "tests/app/layout/LayoutMac.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

// The vendor number of the private display.
constexpr uint32_t kOwnedVendor = 0x5654;
// What the application stamps into the input it posts itself.
constexpr int64_t kOwnInput = CaptureController::ownInputMarker;

// The capture start and stop on the private virtual display in native
// desktop mode, with the owned-display record in the run's journal, and the
// park that keeps that display after a session failure.
class CaptureOwnedDisplayTest : public CaptureStartTest {
protected:
    // The park in force watches the owner's input.
    bool parkMonitorInstalled() {
        const auto* park = capture().parkForTesting();
        return park && park->monitorInstalled();
    }
    static NativeOwnedDisplayPreparation record(const std::filesystem::path& run) {
        return *Ledger::decode(readAll(run / DurableJournal::kFileName)).ownedDisplay;
    }
    // The evidence row (stage 11) with these arguments is in the trail.
    bool noted(int64_t arg0, int64_t arg1) {
        for (const auto& row : capture().numericTrail().rows()) {
            if (row[4] == 11 && row[6] == arg0 && row[7] == arg1) return true;
        }
        return false;
    }
    // A key press that another application receives, stamped with `userData`.
    void pressKey(int64_t userData) {
        simulatedMac().transact([userData](sim::SimState& state) { state.postInputEvent(10, 424242, userData, 0, 0); });
        // One pause takes the event in, the next runs what its handler queued.
        pauseFor(std::chrono::milliseconds(100));
        pauseFor(std::chrono::milliseconds(100));
    }
};

TEST_F(CaptureOwnedDisplayTest, AVirtualStartStreamsThePrivateDisplayAndItsStopReleasesTheRecord) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto adapter = capture().virtualAdapter();
    ASSERT_TRUE(adapter);
    const uint32_t surface = adapter->displayID();
    ASSERT_NE(surface, 0u);
    const auto stream = capture().streamSlotForTesting().current();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->display(), surface);
    EXPECT_EQ(platform::DisplayServices::vendorNumber(surface), kOwnedVendor);
    EXPECT_EQ(capture().startEvidence().failureStage(), 9);
    EXPECT_EQ(capture().geometry().desktopScale(), platform::DisplayServices::currentMode(surface)->pixelWidth /
                                                       platform::DisplayServices::currentMode(surface)->pointWidth);
    EXPECT_TRUE(waitUntil([&] { return capture().frameStatusCounter().counts().complete > 0; }))
        << "frames of the private display arrived";

    const auto session = capture().ownedDisplayForTesting().value().session;
    ASSERT_TRUE(session);
    const auto run = session->directory();
    const auto armed = record(run);
    EXPECT_TRUE(armed.dispatchArmed);
    EXPECT_EQ(armed.surface, surface);
    EXPECT_EQ(armed.surfaceUUID, platform::DisplayServices::uuid(surface));
    EXPECT_EQ(armed.binding.physical, adapter->physicalDisplayID());
    EXPECT_EQ(armed.binding.physical, 1u) << "the main display before the private display took its place";
    EXPECT_EQ(armed.binding.ownerPID, ::getpid());
    EXPECT_EQ(armed.binding.serial, adapter->plannedSerial());
    EXPECT_EQ(armed.binding.width, 1280);
    EXPECT_EQ(armed.binding.height, 720);
    EXPECT_EQ(armed.binding.generation, static_cast<uint64_t>(capture().generationForTesting()));
    EXPECT_FALSE(armed.released);

    runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
    ASSERT_FALSE(capture().lastStopFailure());
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_FALSE(capture().ownedDisplayForTesting());
    EXPECT_FALSE(platform::DisplayServices::isOnline(surface));
    const auto released = record(run);
    ASSERT_TRUE(released.released);
    EXPECT_EQ(released.released->retiredSurface, surface);
    EXPECT_EQ(released.released->retiredUUID, armed.surfaceUUID);
    EXPECT_EQ(released.released->physical, armed.binding.physical);
    EXPECT_TRUE(released.released->physicalMain);
    EXPECT_EQ(released.released->physicalMirror, 0u);
    EXPECT_FALSE(released.requiresHold());
    EXPECT_TRUE(newWriterAdmitted()) << "the released run holds nothing";
}

TEST_F(CaptureOwnedDisplayTest, ADisplayThatWasArmedButNeverAppearedHoldsTheCleanup) {
    addFaults(json::array({{{"operation", "createVirtualDisplay"}, {"effect", "fail"}, {"count", 1000}}}));
    EXPECT_NE(startError(kPrivateDisplayRequest), "");
    EXPECT_EQ(capture().startEvidence().failureStage(), 4);
    const auto session = capture().ownedDisplayForTesting().value().session;
    ASSERT_TRUE(session);
    const auto armed = record(session->directory());
    EXPECT_TRUE(armed.dispatchArmed) << "armed before the display was asked for";
    EXPECT_FALSE(armed.surface);

    runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
    const auto failure = capture().lastStopFailure();
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const MacError& error) {
        // The display never appeared: the stop forgets it before the display
        // stages, unless its preparation may have taken effect.
        EXPECT_STREQ(error.what(), CaptureStopTexts::displayPreparationArmed);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "held with another error: " << error.what();
    }
    EXPECT_EQ(capture().ownedDisplayForTesting().value().session, session) << "the record stays for a review";
    EXPECT_TRUE(record(session->directory()).requiresHold());
    expectHeldStop = true;
}

TEST_F(CaptureOwnedDisplayTest, AMinimumAppSizeSizesThePrivateDisplayFromTheOverflowBaseline) {
    LayoutMac mac(simulatedMac());
    const int32_t pid = mac.addApp("Editor");
    const uint32_t window = mac.openWindow(pid, {200, 150, 800, 600});
    mac.focus(window);
    try {
        runTask(capture().start(kPrivateDisplayRequest, {}, {}, platform::Size{800, 600}, false));
    } catch (const std::exception& error) {
        FAIL() << error.what() << " at stage " << capture().startEvidence().failureStage();
    }
    const auto& overflow = capture().sourceOverflowForTesting();
    ASSERT_TRUE(overflow);
    EXPECT_EQ(overflow->baseline().binding().physical, 1u) << "taken on the original display";
    EXPECT_EQ(overflow->baseline().binding().primary, window);
    // The original 1512 x 982 points at two pixels a point, in the request's aspect.
    const auto& plan = capture().geometry().canvasPlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->mode, SourcePreservingCanvasPlan::Mode::adapted);
    const auto armed = record(capture().ownedDisplayForTesting().value().session->directory());
    EXPECT_EQ(armed.binding.width, plan->width);
    EXPECT_EQ(armed.binding.height, plan->height);
    EXPECT_EQ(armed.binding.scale, plan->scale);
    EXPECT_EQ(capture().streamSlotForTesting().current()->display(), capture().virtualAdapter()->displayID());
    EXPECT_EQ(capture().startEvidence().numeric().value("baselineAccepted", -1), 1);
}

TEST_F(CaptureOwnedDisplayTest, AMinimumAppSizeOnAKeptPrivateDisplayIsRefusedAtTheBaseline) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "");
    const uint32_t surface = capture().virtualAdapter()->displayID();
    ASSERT_TRUE(runTask(capture().park(180)));
    try {
        runTask(capture().start(kPrivateDisplayRequest, {}, {}, platform::Size{800, 600}, false));
        ADD_FAILURE() << "the original display is not in view";
    } catch (const SourceOverflowBaseline::Failure& error) {
        EXPECT_EQ(error.value(), SourceOverflowBaseline::Failure::Case::identity);
    }
    EXPECT_EQ(capture().startEvidence().failureStage(), 86);
    EXPECT_FALSE(capture().sourceOverflowForTesting());
    EXPECT_EQ(capture().virtualAdapter()->displayID(), surface) << "no display effect was issued";
}

TEST_F(CaptureOwnedDisplayTest, AParkKeepsThePrivateDisplayUntilLocalInputButNotTheAppsOwnInput) {
    int ended = 0;
    capture().callbacks.parkEnded = [&ended] { ++ended; };
    // Nothing to park: a full stop, no monitor.
    EXPECT_FALSE(runTask(capture().park(180)));
    EXPECT_FALSE(parkMonitorInstalled());
    EXPECT_FALSE(capture().parkedUntil());

    ASSERT_EQ(startError(kPrivateDisplayRequest), "");
    const uint32_t surface = capture().virtualAdapter()->displayID();
    const auto run = capture().ownedDisplayForTesting().value().session->directory();
    // What makes a capture parkable: a private display with an id, no CapCut refresh, no held stop.
    ASSERT_TRUE(surface != 0 && !capture().capCutRefresh() && !capture().lastStopFailure());
    ASSERT_TRUE(runTask(capture().park(180)));
    EXPECT_FALSE(capture().streamSlotForTesting().current());
    EXPECT_TRUE(parkMonitorInstalled());
    ASSERT_TRUE(capture().parkedUntil());
    EXPECT_GT(*capture().parkedUntil(), platform::Clock::current().uptimeSeconds() + 170);
    EXPECT_TRUE(platform::DisplayServices::isOnline(surface)) << "the private display stays";
    EXPECT_FALSE(record(run).released);
    EXPECT_TRUE(noted(180, 7200));

    pressKey(kOwnInput);
    EXPECT_TRUE(capture().parkedUntil()) << "the app's own remote input does not end the park";
    EXPECT_EQ(ended, 0);

    pressKey(0);
    EXPECT_TRUE(waitUntil([&] { return ended > 0; })) << "the owner's key press ends the park";
    EXPECT_FALSE(capture().parkedUntil());
    EXPECT_FALSE(parkMonitorInstalled());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(noted(10, 7202));

    // The application then stops the capture completely.
    runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
    ASSERT_FALSE(capture().lastStopFailure());
    EXPECT_FALSE(platform::DisplayServices::isOnline(surface));
    EXPECT_TRUE(record(run).released);
}

TEST_F(CaptureOwnedDisplayTest, AStartWithinAParkAdoptsTheKeptDisplayAndTheTimeOutThenDoesNothing) {
    int ended = 0;
    capture().callbacks.parkEnded = [&ended] { ++ended; };
    ASSERT_EQ(startError(kPrivateDisplayRequest), "");
    const uint32_t surface = capture().virtualAdapter()->displayID();
    const auto session = capture().ownedDisplayForTesting().value().session;
    ASSERT_TRUE(runTask(capture().park(0.5)));
    // Parking again replaces the first park.
    ASSERT_TRUE(runTask(capture().park(0.5)));

    ASSERT_EQ(startError(kPrivateDisplayRequest), "");
    EXPECT_FALSE(capture().parkForTesting() && capture().parkForTesting()->adoptedByStart());
    EXPECT_FALSE(capture().parkedUntil()) << "the adoption ended the park";
    EXPECT_EQ(capture().virtualAdapter()->displayID(), surface);
    EXPECT_EQ(capture().ownedDisplayForTesting().value().session, session) << "no second owned-display record";
    EXPECT_EQ(capture().streamSlotForTesting().current()->display(), surface);
    EXPECT_TRUE(noted(0, 7201));

    pauseFor(std::chrono::milliseconds(800));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(capture().streamSlotForTesting().current());
}

}  // namespace
}  // namespace vantoro::testing
