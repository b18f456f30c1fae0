#include <gtest/gtest.h>

#include "tests/app/capture/CaptureFixture.h"

namespace vantoro::testing {
namespace {

using platform::CaptureSample;

class CaptureSamplePathTest : public CaptureTest {
protected:
    std::shared_ptr<platform::ScreenCaptureStream> stream_;
    void SetUp() override {
        CaptureTest::SetUp();
        stream_ = openStream(platform::CaptureStreamConfiguration{}, false);
    }
    void send(const CaptureSample& sample) { deliver(*stream_, sample); }
};

TEST_F(CaptureSamplePathTest, FreshnessWindowRunsFromJustAheadToJustUnderTheStaleLimit) {
    struct Case {
        double behind;
        bool stale;
    };
    const Case cases[] = {{0.2, true}, {0.15, true}, {0.1, false}, {0.0, false}, {-0.04, false}, {-0.06, true}};
    for (const auto& item : cases) {
        const int64_t stale = evidence("stale");
        // Later samples keep the gate open: each one a full interval after the last.
        clock().advance(std::chrono::milliseconds(100));
        send(screenSample(CaptureSample::complete, item.behind));
        EXPECT_EQ(evidence("stale") - stale, item.stale ? 1 : 0) << item.behind << " s behind";
        awaitEncoder();
    }
    EXPECT_EQ(evidence("submitted"), 3);

    CaptureSample untimed = screenSample(CaptureSample::complete, 0);
    untimed.presentationTime = {};
    const int64_t stale = evidence("stale");
    send(untimed);
    EXPECT_EQ(evidence("stale"), stale + 1) << "an invalid time is never fresh";
}

TEST_F(CaptureSamplePathTest, StatusesDecideWhatTheHeldFrameDoes) {
    CaptureSample untagged = screenSample(CaptureSample::complete, 0);
    untagged.attachments = nlohmann::json{{CaptureSample::statusKey, "0"}};
    send(untagged);
    untagged.attachments.reset();
    send(untagged);
    EXPECT_EQ(evidence("samples"), 2);
    EXPECT_EQ(evidence("complete") + evidence("idle") + evidence("otherStatus"), 0) << "no integer status, no decision";

    send(screenSample(CaptureSample::idle, 0));
    EXPECT_EQ(evidence("noPixels"), 1) << "idle with nothing held";

    send(screenSample(CaptureSample::complete, 0));
    awaitEncoder();
    EXPECT_EQ(evidence("submitted"), 1);
    clock().advance(std::chrono::milliseconds(20));
    send(screenSample(CaptureSample::idle, 0));
    EXPECT_EQ(evidence("noPixels"), 2) << "the held frame was already encoded";
    EXPECT_TRUE(capture().videoPathForTesting().latestFrame().frame);

    send(screenSample(3, 0));  // stopped
    EXPECT_EQ(evidence("otherStatus"), 1);
    EXPECT_EQ(capture().frameStatusCounter().counts().other, 1);
    EXPECT_EQ(capture().frameStatusCounter().counts().complete, 1);
    EXPECT_FALSE(capture().videoPathForTesting().latestFrame().frame) << "another status drops the held frame";

    CaptureSample invalid = screenSample(CaptureSample::complete, 0);
    invalid.valid = false;
    const int64_t samples = evidence("samples");
    send(invalid);
    EXPECT_EQ(evidence("samples"), samples);
}

TEST_F(CaptureSamplePathTest, GateAndBackpressureKeepTheFramePendingUntilItCanGo) {
    send(screenSample(CaptureSample::complete, 0, 40));
    awaitEncoder();
    ASSERT_EQ(evidence("submitted"), 1);
    // A new picture 5 ms later is too early for 60 frames per second.
    clock().advance(std::chrono::milliseconds(5));
    send(screenSample(CaptureSample::complete, 0, 80));
    EXPECT_EQ(evidence("rateLimited"), 1);
    EXPECT_TRUE(capture().videoPathForTesting().latestFrame().pending);

    // The transport is not ready: the frame waits, counted as back-pressure.
    bool ready = false;
    capture().callbacks.canEncodeVideo = [&](int64_t) { return ready; };
    clock().advance(std::chrono::milliseconds(20));
    send(screenSample(CaptureSample::idle, 0));
    clock().advance(std::chrono::milliseconds(20));
    send(screenSample(CaptureSample::idle, 0));
    EXPECT_EQ(evidence("backpressure"), 2);
    EXPECT_TRUE(capture().videoPathForTesting().latestFrame().pending);

    ready = true;
    clock().advance(std::chrono::milliseconds(20));
    send(screenSample(CaptureSample::idle, 0));
    EXPECT_EQ(evidence("submitted"), 2) << "an idle sample sends the held frame once it may";
    EXPECT_FALSE(capture().videoPathForTesting().latestFrame().pending);
    awaitEncoder();
}

TEST_F(CaptureSamplePathTest, OffNetworkSkipsTheByteBudgetAndSamplesOfOtherStreamsAreIgnored) {
    capture().resetFrameRates();
    EXPECT_TRUE(capture().videoPathForTesting().offNetwork());
    for (int frame = 0; frame < 5; ++frame) {
        clock().advance(std::chrono::milliseconds(20));
        send(screenSample(CaptureSample::complete, 0, static_cast<uint8_t>(20 * frame)));
        awaitEncoder();
    }
    EXPECT_EQ(evidence("submitted"), 5);
    EXPECT_EQ(evidence("rateLimited"), 0);

    const auto other = platform::ScreenCaptureStream::create(1, {}, {});
    const int64_t samples = evidence("samples");
    deliver(*other, screenSample(CaptureSample::complete, 0));
    EXPECT_EQ(evidence("samples"), samples);
}

}  // namespace
}  // namespace vantoro::testing
