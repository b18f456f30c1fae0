#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "native/App/capture/stream/CaptureSampleReading.h"
#include "native/App/diagnostics/DiagnosticFrame.h"
#include "platform/sim/ScreenPicture.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/app/capture/stream/JustBootedClock.h"
#include "tests/doubles/H264Decoder.h"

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

// The limits themselves, each sample exactly on one: a sample 0.05 s ahead
// is still fresh, one 0.15 s behind already stale. The clock reads just
// after boot, where the seconds' difference is exactly the limit.
TEST_F(CaptureSamplePathTest, ASampleExactlyOnALimitIsFreshAheadAndStaleBehind) {
    JustBootedClock justBooted(clock());
    platform::Clock::setCurrent(&justBooted);
    struct Case {
        const char* name;
        // The host clock's uptime and the sample's presentation time.
        std::chrono::nanoseconds host;
        int64_t sampleNanoseconds;
        double behind;
        bool stale;
    };
    const Case cases[] = {
        {"0.05 s ahead", std::chrono::milliseconds(50), 100'000'000, -0.05, false},
        {"0.15 s behind", std::chrono::milliseconds(300), 150'000'000, 0.15, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        clock().advance(item.host - std::chrono::nanoseconds(justBooted.uptimeNanoseconds()));
        CaptureSample sample = screenSample(CaptureSample::complete, 0);
        sample.presentationTime = {item.sampleNanoseconds, 1'000'000'000};
        EXPECT_EQ(justBooted.uptimeSeconds() - CaptureSampleReading::presentationTime(sample).seconds(), item.behind)
            << "the row sits exactly on its limit";
        const int64_t stale = evidence("stale");
        send(sample);
        EXPECT_EQ(evidence("stale") - stale, item.stale ? 1 : 0);
        awaitEncoder();
    }
    EXPECT_EQ(evidence("submitted"), 1);
    platform::Clock::setCurrent(&clock());
}

TEST_F(CaptureSamplePathTest, ALateCompletePictureGoesOutWithTheNextFreshSample) {
    struct Step {
        int64_t status;
        // Seconds behind the host clock; none for a sample without a valid time.
        std::optional<double> behind;
        uint8_t shade = 200;
    };
    enum class Held { kept, replaced };
    struct Case {
        const char* name;
        Step first;
        Held held;
        Step next;
        // The shade of the one picture submitted at `next`'s time; none when nothing is.
        std::optional<uint8_t> shown;
    };
    const Case cases[] = {
        {"late complete, then fresh idle", {CaptureSample::complete, 0.2}, Held::replaced, {CaptureSample::idle, 0}, 200},
        {"late complete, then fresh complete",
         {CaptureSample::complete, 0.2},
         Held::replaced,
         {CaptureSample::complete, 0, 120},
         120},
        {"early complete, then fresh idle", {CaptureSample::complete, -0.06}, Held::kept, {CaptureSample::idle, 0}, {}},
        {"untimed complete, then fresh idle", {CaptureSample::complete, {}}, Held::kept, {CaptureSample::idle, 0}, {}},
        {"late idle, then fresh idle", {CaptureSample::idle, 0.2}, Held::kept, {CaptureSample::idle, 0}, {}},
    };
    struct Unit {
        std::vector<uint8_t> bytes;
        int64_t microseconds;
    };
    std::mutex lock;
    std::vector<Unit> units;
    capture().encoder().setOutput([&](std::vector<uint8_t> unit, int64_t microseconds) {
        std::lock_guard guard(lock);
        units.push_back({std::move(unit), microseconds});
    });
    const auto sampleOf = [&](const Step& step) {
        CaptureSample sample = screenSample(step.status, step.behind.value_or(0), step.shade);
        if (!step.behind) sample.presentationTime = {};
        // Tells this sample's frame information from the held one's.
        sample.attachments->emplace(CaptureSample::scaleFactorKey, 3.0);
        return sample;
    };
    H264Decoder decoder;
    ASSERT_TRUE(decoder.opened());
    size_t decodedUnits = 0;
    // The pictures of the units the encoder handed out since the last call, with their times.
    const auto newPictures = [&] {
        awaitEncoder();
        std::lock_guard guard(lock);
        std::vector<std::pair<H264Decoder::Picture, int64_t>> pictures;
        for (; decodedUnits < units.size(); ++decodedUnits) {
            for (auto& picture : decoder.decode(&units[decodedUnits].bytes)) {
                pictures.emplace_back(std::move(picture), units[decodedUnits].microseconds);
            }
        }
        return pictures;
    };

    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A picture of its own already went out: nothing is pending.
        clock().advance(std::chrono::milliseconds(100));
        const CaptureSample before = screenSample(CaptureSample::complete, 0, 40);
        send(before);
        ASSERT_EQ(newPictures().size(), 1u);
        const int64_t stale = evidence("stale");

        clock().advance(std::chrono::milliseconds(100));
        const CaptureSample first = sampleOf(item.first);
        send(first);
        EXPECT_EQ(evidence("stale") - stale, 1);
        EXPECT_TRUE(newPictures().empty()) << "nothing goes out at a stale sample's own time";
        const auto& path = capture().videoPathForTesting();
        const CaptureSample& source = item.held == Held::replaced ? first : before;
        EXPECT_EQ(path.latestSourcePTS(), CaptureSampleReading::presentationTime(source));
        EXPECT_EQ(path.latestSourceDiagnostic(), DiagnosticFrame::of(source));
        EXPECT_EQ(path.latestFrame().pending, item.held == Held::replaced);

        clock().advance(std::chrono::milliseconds(100));
        const CaptureSample next = sampleOf(item.next);
        send(next);
        const auto pictures = newPictures();
        if (!item.shown) {
            EXPECT_TRUE(pictures.empty());
            continue;
        }
        EXPECT_EQ(pictures.size(), 1u);
        if (pictures.empty()) continue;
        EXPECT_EQ(pictures[0].second, CaptureSampleReading::presentationTime(next).microseconds())
            << "at the fresh sample's time";
        const int luma = sim::ScreenPicture::ycbcr({*item.shown, *item.shown, *item.shown})[0];
        EXPECT_NEAR(pictures[0].first.at(32, 32)[0], luma, 6) << "the picture of shade " << int{*item.shown};
    }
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
