#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/tasks/Clock.h"
#include "tests/app/capture/FullscreenSourceCapture.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;
using RecordPhase = FullscreenNavigationRecord::Phase;
using Nav = FullscreenNavigationJournal;

class CaptureFullscreenSourceTest : public FullscreenSourceCapture {
protected:
    void pauseRealTime(std::chrono::milliseconds duration) { runTask(platform::Clock::current().pause(duration)); }
};

TEST_F(CaptureFullscreenSourceTest, TheSourceIsPreservedOnThePrivateDisplayAndStreamed) {
    ASSERT_EQ(startError(kPrivate), "") << "at stage " << capture().startFailureStage();
    const auto adapter = capture().virtualAdapter();
    ASSERT_TRUE(adapter);
    const auto stream = capture().stream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->display(), adapter->displayID());
    pauseRealTime(std::chrono::milliseconds(400));
    EXPECT_GT(capture().frameStatusCounter().counts().complete, 0) << "frames of the private display arrived";

    const auto written = records();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].adaptationOrdinal, 0);
    EXPECT_EQ(written[0].phase, RecordPhase::confirmed);
    EXPECT_EQ(written[0].window, s.source().window);
    EXPECT_EQ(written[0].space, s.space);
    ASSERT_TRUE(capture().nativeFullscreenNavigationToken());
    EXPECT_EQ(capture().nativeFullscreenNavigationToken()->id, written[0].id);
    EXPECT_FALSE(capture().ownedFullscreenAdaptation()) << "the adaptation's navigation is confirmed";
    ASSERT_TRUE(capture().nativeFullscreenOriginal());
    EXPECT_EQ(capture().nativeFullscreenOriginal()->source, s.source());
    EXPECT_TRUE(simulatedMac().read().missionControl.presses.empty()) << "S was already current on the pair";
}

TEST_F(CaptureFullscreenSourceTest, ASourceThatSpillsPastTheCanvasGrowsItOnceUnderASecondNavigation) {
    // After the first display change the app keeps its window 40 points past the right edge.
    simulatedMac().transact([&](sim::SimState& state) {
        state.setFullScreenSpill(sim::FullScreenSpill{s.player, 0, 0, 40, 0, 1});
    });
    ASSERT_EQ(startError(kPrivate), "") << "at stage " << capture().startFailureStage();
    const auto written = records();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].adaptationOrdinal, 1);
    EXPECT_EQ(written[1].phase, RecordPhase::confirmed);
    ASSERT_TRUE(capture().nativeFullscreenNavigationToken());
    EXPECT_EQ(capture().nativeFullscreenNavigationToken()->id, written[1].id) << "the newer token replaced the first";
    EXPECT_EQ(capture().nativeFullscreenNavigationToken()->adaptationOrdinal, 1);
    EXPECT_EQ(capture().startFailureStage(), 9);
}

}  // namespace
}  // namespace vantoro::testing
