#include <gtest/gtest.h>

#include "native/App/media/FrameRates.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {
namespace {

class CaptureRateTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        capture().ratesForTesting().setDisplayFrameRate(120);
        capture().resetFrameRates();
    }
};

TEST_F(CaptureRateTest, FreshControllerStartsAtTheDocumentedDefaults) {
    CaptureController fresh;
    EXPECT_FALSE(fresh.streamSlotForTesting().current());
    EXPECT_EQ(fresh.generationForTesting(), 0);
    EXPECT_EQ(fresh.videoPathForTesting().frameRate(), 60);
    EXPECT_EQ(fresh.ratesForTesting().viewerFrameRate(), 120);
    EXPECT_EQ(fresh.ratesForTesting().displayFrameRate(), 60);
    EXPECT_EQ(fresh.ratesForTesting().budgetCap(), 120);
    EXPECT_EQ(fresh.ratesForTesting().feedbackRate().rate, 16'000'000);
    EXPECT_FALSE(fresh.videoPathForTesting().offNetwork());
    EXPECT_TRUE(fresh.nativeSpacesMode());
    EXPECT_EQ(fresh.nativeDesktopProbeEvidence().at("automaticArrangement"), false);
    EXPECT_EQ(CaptureCleanupStages::name(fresh.cleanupEvidenceForTesting().stage()), "idle");
    EXPECT_EQ(fresh.sampleQueueForTesting(platform::CaptureOutputType::screen).label(), "mac.capture.video");
    EXPECT_EQ(fresh.sampleQueueForTesting(platform::CaptureOutputType::audio).label(), "mac.capture.audio");
}

TEST_F(CaptureRateTest, ViewerRefreshAndFrameRateMoveAlongTheLadderOnALocalPath) {
    EXPECT_EQ(capture().videoPathForTesting().frameRate(), 60);
    capture().setLocalPath(true);
    capture().setNetworkBitrate(50'000'000);  // the network allows 120
    struct Step {
        const char* what;
        std::function<void(CaptureController&)> report;
        int64_t rate;
        std::optional<int64_t> refresh;
    };
    const Step steps[] = {
        {"refresh 144", [](auto& c) { c.setViewerRefresh(144); }, 120, 120},
        {"refresh 50", [](auto& c) { c.setViewerRefresh(50); }, 60, 60},
        {"refresh 10 is ignored", [](auto& c) { c.setViewerRefresh(10); }, 60, 60},
        {"viewer 100 is off the ladder", [](auto& c) { c.setViewerFrameRate(100); }, 60, 60},
        {"viewer 45 at refresh 60", [](auto& c) { c.setViewerFrameRate(45); }, 30, 60},
        {"viewer 120 again", [](auto& c) { c.setViewerFrameRate(120); }, 60, 60},
    };
    for (const auto& step : steps) {
        step.report(capture());
        EXPECT_EQ(capture().videoPathForTesting().frameRate(), step.rate) << step.what;
        EXPECT_EQ(capture().ratesForTesting().viewerRefresh(), step.refresh) << step.what;
    }
    EXPECT_EQ(capture().encoder().frameRate(), 60);
    EXPECT_EQ(capture().videoPathForTesting().cadenceRefresh(), 60);

    // A relayed path forgets the refresh and no longer uses the estimate.
    capture().setLocalPath(false);
    capture().setViewerRefresh(144);
    EXPECT_FALSE(capture().ratesForTesting().viewerRefresh());
    EXPECT_FALSE(capture().ratesForTesting().networkFrameBitrate());
    EXPECT_EQ(capture().videoPathForTesting().frameRate(), 60);
    EXPECT_EQ(capture().videoPathForTesting().cadenceRefresh(), 120) << "the display's refresh without the viewer's";
}

TEST_F(CaptureRateTest, EstimatesCountOnlyOnALocalPathAndTakeTheLargerRate) {
    capture().setNetworkBitrate(50'000'000);
    EXPECT_FALSE(capture().ratesForTesting().networkFrameBitrate()) << "the path is not known yet";
    EXPECT_FALSE(capture().encoder().networkBitrate());
    capture().setNetworkBitrate(-5);
    EXPECT_EQ(capture().ratesForTesting().lastEstimate(), 50'000'000);

    // Going local re-applies the last estimate.
    capture().setLocalPath(true);
    const int64_t feedback = capture().ratesForTesting().feedbackRate().rate;
    ASSERT_TRUE(capture().ratesForTesting().networkFrameBitrate());
    EXPECT_EQ(*capture().ratesForTesting().networkFrameBitrate(), std::max<int64_t>(feedback, 50'000'000));
    capture().setNetworkBitrate(feedback / 2);
    EXPECT_EQ(capture().ratesForTesting().networkFrameBitrate(), feedback) << "the viewer's feedback is larger";
    capture().videoPathForTesting();
    EXPECT_EQ(capture().encoder().networkBitrate(), feedback);
    EXPECT_FALSE(capture().videoPathForTesting().offNetwork());
    EXPECT_FALSE(capture().encoder().motionAdaptive());

    // Two estimates 0.3 s apart: the second only restarts the measurement.
    const auto first = capture().ratesForTesting().lastProduced();
    clock().advance(std::chrono::milliseconds(300));
    capture().setNetworkBitrate(feedback);
    ASSERT_TRUE(capture().ratesForTesting().lastProduced());
    EXPECT_NE(capture().ratesForTesting().lastProduced()->at, first->at);
    EXPECT_EQ(capture().ratesForTesting().networkControl().over, 0);

    capture().setLocalPath(false);
    EXPECT_FALSE(capture().ratesForTesting().networkFrameBitrate());
    capture().videoPathForTesting();
    EXPECT_FALSE(capture().encoder().networkBitrate()) << "the relayed path drops the estimate from the encoder";
    EXPECT_TRUE(capture().videoPathForTesting().offNetwork());
}

TEST_F(CaptureRateTest, StreamUpdatesGoOutInOrderAndAFailedOneIsReported) {
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "screenCaptureStreamUpdate", sim::FaultEffect::fail, nullptr, 1);
    });
    platform::CaptureStreamConfiguration configuration;
    configuration.width = 320;
    configuration.height = 180;
    // The update needs a current stream and its configuration, not a running one.
    auto stream = openStream(configuration, false);
    capture().setViewerFrameRate(30);
    capture().setViewerFrameRate(20);
    capture().setViewerFrameRate(15);
    // The stream applies its updates on its own queue: wait for the last one and the failed one's report.
    ASSERT_TRUE(waitUntil([&] {
        return stream->configuration().minimumFrameInterval == platform::CaptureTime{1, 15} && !failures.empty();
    }));
    settle();
    EXPECT_EQ(stream->configuration().minimumFrameInterval, (platform::CaptureTime{1, 15}));
    EXPECT_EQ(failures, std::vector<std::string>{CaptureController::frameRateChangeText});
    EXPECT_EQ(capture().videoPathForTesting().frameRate(), 15);
    EXPECT_EQ(capture().encoder().frameRate(), 15);
}

}  // namespace
}  // namespace vantoro::testing
