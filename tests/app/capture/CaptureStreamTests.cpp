#include <cstring>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "native/App/capture/CaptureMediaOutputs.h"
#include "platform/sim/ScreenPicture.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {
namespace {

using platform::CaptureSample;

// Decodes access units one at a time and keeps the last picture (planar 4:2:0).
class PictureDecoder {
public:
    PictureDecoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        context_ = avcodec_alloc_context3(codec);
        context_->thread_count = 1;
        context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        opened_ = avcodec_open2(context_, codec, nullptr) == 0;
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~PictureDecoder() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }
    bool opened() const { return opened_; }

    // True when the unit decoded into exactly one picture.
    bool decode(const std::vector<uint8_t>& accessUnit) {
        av_new_packet(packet_, static_cast<int>(accessUnit.size()));
        std::memcpy(packet_->data, accessUnit.data(), accessUnit.size());
        const bool sent = avcodec_send_packet(context_, packet_) == 0;
        av_packet_unref(packet_);
        int pictures = 0;
        while (avcodec_receive_frame(context_, frame_) == 0) {
            ++pictures;
            keep();
            av_frame_unref(frame_);
        }
        return sent && pictures == 1;
    }
    // Y, Cb and Cr at a pixel of the last picture.
    std::array<int, 3> at(int x, int y) const {
        return {luma_[static_cast<size_t>(y) * width_ + x], cb_[static_cast<size_t>(y / 2) * (width_ / 2) + x / 2],
                cr_[static_cast<size_t>(y / 2) * (width_ / 2) + x / 2]};
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void keep() {
        width_ = frame_->width;
        height_ = frame_->height;
        const auto copy = [&](int plane, int w, int h, std::vector<uint8_t>& out) {
            out.resize(static_cast<size_t>(w) * h);
            for (int row = 0; row < h; ++row) {
                std::memcpy(&out[static_cast<size_t>(row) * w],
                            frame_->data[plane] + static_cast<size_t>(row) * frame_->linesize[plane], static_cast<size_t>(w));
            }
        };
        copy(0, width_, height_, luma_);
        copy(1, width_ / 2, height_ / 2, cb_);
        copy(2, width_ / 2, height_ / 2, cr_);
    }

    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool opened_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> luma_, cb_, cr_;
};

void expectColor(const PictureDecoder& decoder, int x, int y, const sim::CaptureScene::Color& color, const char* what) {
    const auto expected = sim::ScreenPicture::ycbcr(color);
    const auto seen = decoder.at(x, y);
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
    runFor(4);
    simulatedMac().transact([&](sim::SimState& state) { state.moveWindow(first, {300, 500, 400, 300}); });
    runFor(6);
    stream->stopCapture({});
    settle();
    capture().videoQueue().drain();
    capture().audioQueue().drain();
    awaitEncoder();
    transport().waitUntilWritten();
    const int64_t encoded = evidence("encoded");
    ASSERT_TRUE(waitOutsideEventLoop([&] { return helperRecords(helper(), 1).video.size() >= static_cast<size_t>(encoded); }));
    EXPECT_FALSE(startError);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(count("transport-exit"), 0);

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
    // 10 s of a tone is 500 packets of 20 ms; the transport drops media while
    // three records wait for the pipe, which virtual time makes happen often.
    EXPECT_GE(records.audio.size(), 300u);

    PictureDecoder decoder;
    ASSERT_TRUE(decoder.opened());
    for (const auto& unit : records.video) EXPECT_TRUE(decoder.decode(unit));
    ASSERT_EQ(decoder.width(), 640);
    ASSERT_EQ(decoder.height(), 360);
    // Points to pixels: 640 / 1512 across, 360 / 982 down.
    const auto pixel = [](double x, double y) {
        return std::pair{static_cast<int>(x * 640 / 1512), static_cast<int>(y * 360 / 982)};
    };
    const auto [redX, redY] = pixel(500, 650);
    const auto [greenX, greenY] = pixel(1050, 500);
    const auto [desktopX, desktopY] = pixel(200, 200);
    expectColor(decoder, redX, redY, red, "the moved window");
    expectColor(decoder, greenX, greenY, green, "the other window");
    expectColor(decoder, desktopX, desktopY, desktop, "where the moved window was");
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
    const auto& primary = capture().primaryFailureNumeric();
    ASSERT_TRUE(primary) << "the system's stop is the session's primary failure";
    EXPECT_EQ(primary->at("origin"), 2);
    EXPECT_EQ(primary->at("code"), platform::CaptureStreamError::systemStopped);
    EXPECT_GE(evidence("samples"), 25);
    const auto binding = capture().streamBinding(*stream);
    ASSERT_TRUE(binding);
    EXPECT_TRUE(capture().terminalStreamProven(*binding));

    const int64_t samples = evidence("samples");
    deliver(*stream, screenSample(CaptureSample::complete, 0));
    EXPECT_EQ(evidence("samples"), samples) << "a terminal stream's samples are refused";

    std::optional<platform::CaptureStreamError> stopError;
    stream->stopCapture([&](std::optional<platform::CaptureStreamError> error) { stopError = error; });
    settle();
    ASSERT_TRUE(stopError);
    EXPECT_EQ(stopError->code, platform::CaptureStreamError::failedToStop);

    const int64_t stop = capture().raiseGeneration();
    capture().setStream(nullptr);
    const double before = clock().uptimeSeconds();
    EXPECT_EQ(drainStream(*binding, stop), "");
    EXPECT_LT(clock().uptimeSeconds() - before, 1.0);
    EXPECT_FALSE(capture().videoPath().latestFrame.frame);
}

TEST_F(CaptureStreamTest, AFailedStartLeavesATerminalStreamAndNoSamples) {
    simulatedMac().transact(
        [](sim::SimState& state) { SimScenario::addFault(state, "screenCaptureStreamStart", sim::FaultEffect::fail); });
    auto stream = openStream(platform::CaptureStreamConfiguration{}, true);
    settle();
    EXPECT_EQ(startError, "SCStreamErrorDomain error -3802");
    EXPECT_TRUE(capture().terminalState().terminal);
    EXPECT_FALSE(stream->running());
    EXPECT_EQ(evidence("samples"), 0);
}

}  // namespace
}  // namespace vantoro::testing
