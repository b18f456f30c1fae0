#include <gtest/gtest.h>

#include "native/App/capture/CaptureMediaOutputs.h"
#include "platform/sim/ScreenPicture.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/doubles/H264Decoder.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {
namespace {

using platform::CaptureSample;

void expectColor(const H264Decoder::Picture& picture, int x, int y, const sim::CaptureScene::Color& color, const char* what) {
    const auto expected = sim::ScreenPicture::ycbcr(color);
    const auto seen = picture.at(x, y);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(seen[channel], expected[channel], 6) << what << ", channel " << channel << " at " << x << "," << y;
    }
}

class CaptureStreamTest : public CaptureTest {};

TEST_F(CaptureStreamTest, TenSecondsOfSamplesBecomeDecodableRecordsThatShowTheWindows) {
    const sim::CaptureScene::Color desktop{30, 60, 120}, red{220, 40, 40}, green{40, 200, 60};
    uint32_t first = 0;
    simulatedMac().transact([&](sim::SimState& state) {
        // Only the test's windows: the machine's own would cover the places looked at.
        while (!state.windows.empty()) state.closeWindow(state.windows.front().number);
        const auto space = state.display(1)->currentSpace;
        const int32_t painter = SimScenario::addApp(state, "Painter");
        const int32_t player = SimScenario::addApp(state, "Player");
        first = SimScenario::addWindow(state, painter, {space}, {100, 100, 600, 400});
        const uint32_t second = SimScenario::addWindow(state, player, {space}, {800, 300, 500, 400});
        state.capture.desktopColor = desktop;
        state.capture.windowColors = {{first, red}, {second, green}};
        state.capture.tones = {{player, 440}};
    });
    start();
    CaptureMediaOutputs::connect(capture(), transport());
    transport().openMediaFence();
    platform::CaptureStreamConfiguration configuration;
    configuration.width = 640;
    configuration.height = 360;
    auto stream = openStream(configuration, true);
    ASSERT_NO_FATAL_FAILURE(runFor(4));
    simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(first, {300, 500, 400, 300}); });
    ASSERT_NO_FATAL_FAILURE(runFor(6));
    stream->stopCapture({});
    settle();
    ASSERT_NO_FATAL_FAILURE(awaitMediaWritten());
    ASSERT_TRUE(awaitReadByHelper());
    EXPECT_FALSE(startError);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(count("transport-exit"), 0) << ::testing::PrintToString(causes());

    const int64_t encoded = evidence("encoded");
    const auto records = helperRecords(helper(), 1);
    // About 600 samples; only the two pictures (and a sharp re-encode of each) become records.
    EXPECT_GE(evidence("samples"), 550);
    EXPECT_GE(evidence("idle"), 500);
    EXPECT_EQ(evidence("stale"), 0);
    EXPECT_EQ(static_cast<int64_t>(records.video.size()), encoded);
    EXPECT_EQ(encoded, evidence("submitted"));
    EXPECT_GE(encoded, 2);
    EXPECT_LE(encoded, 2 * evidence("complete"));
    for (size_t index = 1; index < records.videoTimes.size(); ++index) {
        EXPECT_GT(records.videoTimes[index], records.videoTimes[index - 1]);
    }
    // 10 s of a tone is 500 packets of 20 ms; the transport drops audio while
    // three media records wait for the pipe.
    EXPECT_GE(records.audio.size(), 300u);

    H264Decoder decoder;
    ASSERT_TRUE(decoder.opened());
    H264Decoder::Picture last;
    for (const auto& unit : records.video) {
        auto pictures = decoder.decode(&unit);
        EXPECT_EQ(pictures.size(), 1u) << "each access unit is one picture";
        if (!pictures.empty()) last = std::move(pictures.back());
    }
    EXPECT_EQ(decoder.errors(), 0);
    ASSERT_EQ(last.width, 640);
    ASSERT_EQ(last.height, 360);
    // Points to pixels: 640 / 1512 across, 360 / 982 down.
    const auto pixel = [](double x, double y) {
        return std::pair{static_cast<int>(x * 640 / 1512), static_cast<int>(y * 360 / 982)};
    };
    const auto [redX, redY] = pixel(500, 650);
    const auto [greenX, greenY] = pixel(1050, 500);
    const auto [desktopX, desktopY] = pixel(200, 200);
    expectColor(last, redX, redY, red, "the moved window");
    expectColor(last, greenX, greenY, green, "the other window");
    expectColor(last, desktopX, desktopY, desktop, "where the moved window was");
}

TEST_F(CaptureStreamTest, SystemStopIsReportedRefusesLaterSamplesAndDrainsWithinASecond) {
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "screenCaptureStreamFrame", sim::FaultEffect::fail, -3821, 30);
    });
    platform::CaptureStreamConfiguration configuration;
    configuration.width = 320;
    configuration.height = 180;
    auto stream = openStream(configuration, true);
    runFor(1);
    settle();
    EXPECT_FALSE(stream->running());
    EXPECT_EQ(failures, std::vector<std::string>{CaptureController::streamEndedText});
    const auto& primary = capture().startEvidence().primaryFailure();
    ASSERT_TRUE(primary) << "the system's stop is the session's primary failure";
    EXPECT_EQ(primary->at("origin"), 2);
    EXPECT_EQ(primary->at("code"), platform::CaptureStreamError::systemStopped);
    EXPECT_GE(evidence("samples"), 25);
    const auto binding = capture().streamSlotForTesting().binding(*stream);
    ASSERT_TRUE(binding);
    EXPECT_TRUE(capture().streamSlotForTesting().proven(*binding));

    const int64_t samples = evidence("samples");
    deliver(*stream, screenSample(CaptureSample::complete, 0));
    EXPECT_EQ(evidence("samples"), samples) << "a terminal stream's samples are refused";

    std::optional<platform::CaptureStreamError> stopError;
    stream->stopCapture([&](std::optional<platform::CaptureStreamError> error) { stopError = error; });
    settle();
    ASSERT_TRUE(stopError);
    EXPECT_EQ(stopError->code, platform::CaptureStreamError::failedToStop);

    const int64_t stop = ++capture().generationForTesting();
    capture().streamSlotForTesting().empty();
    const double before = clock().uptimeSeconds();
    EXPECT_EQ(drainStream(*binding, stop), "");
    EXPECT_LT(clock().uptimeSeconds() - before, 1.0);
    EXPECT_FALSE(capture().videoPathForTesting().latestFrame().frame);
}

TEST_F(CaptureStreamTest, AFailedStartLeavesATerminalStreamAndNoSamples) {
    simulatedMac().transact(
        [](sim::SimState& state) { SimScenario::addFault(state, "screenCaptureStreamStart", sim::FaultEffect::fail); });
    auto stream = openStream(platform::CaptureStreamConfiguration{}, true);
    settle();
    EXPECT_EQ(startError, "SCStreamErrorDomain error -3802");
    EXPECT_TRUE(capture().streamSlotForTesting().terminalStateForTesting().terminal);
    EXPECT_FALSE(stream->running());
    EXPECT_EQ(evidence("samples"), 0);
}

}  // namespace
}  // namespace vantoro::testing
