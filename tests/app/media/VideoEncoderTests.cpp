#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/media/AnnexBAccessUnit.h"
#include "native/App/pairing/MacError.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/NV12Frame.h"
#include "native/App/media/VideoEncoder.h"
#include "tests/doubles/H264Decoder.h"

using namespace vantoro;
using vantoro::testing::H264Decoder;

namespace {

constexpr int kRecordedWidth = 640;
constexpr int kRecordedHeight = 360;

// --- Pictures -------------------------------------------------------------

// Fills `plane` with video-range noise, eight samples per step of a xorshift generator.
void fillNoise(std::vector<uint8_t>& plane, uint64_t& state) {
    for (size_t index = 0; index < plane.size(); index += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (size_t byte = 0; byte < 8 && index + byte < plane.size(); ++byte) {
            plane[index + byte] = uint8_t(16 + ((state >> (8 * byte)) & 0xFF) * 219 / 255);
        }
    }
}

// Noise under a moving bar: every frame differs everywhere, as a video
// playing full screen does.
NV12Frame movingFrame(int width, int height, int index, uint64_t& random) {
    std::vector<uint8_t> luma(size_t(width) * height);
    std::vector<uint8_t> chroma(size_t(width) * ((height + 1) / 2));
    fillNoise(luma, random);
    fillNoise(chroma, random);
    const int bar = (index * 7) % width;
    for (int y = 0; y < height; ++y) {
        for (int x = bar; x < std::min(width, bar + 24); ++x) luma[size_t(y) * width + x] = 235;
    }
    return NV12Frame::packed(width, height, std::move(luma), std::move(chroma));
}

// A still desktop: smooth gradients with sharp-edged blocks, like windows and text.
NV12Frame stillFrame(int width, int height) {
    std::vector<uint8_t> luma(size_t(width) * height);
    std::vector<uint8_t> chroma(size_t(width) * ((height + 1) / 2));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int value = 40 + (x + y) * 150 / (width + height);
            if ((x / 32 + y / 24) % 5 == 0) value = (x % 4 < 2) ? 30 : 220;
            luma[size_t(y) * width + x] = uint8_t(value);
        }
    }
    for (int y = 0; y < (height + 1) / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            chroma[size_t(y) * width + 2 * x] = uint8_t(100 + x * 56 / width);
            chroma[size_t(y) * width + 2 * x + 1] = uint8_t(150 - y * 40 / height);
        }
    }
    return NV12Frame::packed(width, height, std::move(luma), std::move(chroma));
}

// --- Annex-B reading ----------------------------------------------------------

std::vector<std::vector<uint8_t>> nalUnits(const std::vector<uint8_t>& accessUnit) {
    std::vector<size_t> starts;
    for (size_t index = 0; index + 3 <= accessUnit.size(); ++index) {
        if (accessUnit[index] == 0 && accessUnit[index + 1] == 0 && accessUnit[index + 2] == 1) {
            starts.push_back(index + 3);
            index += 2;
        }
    }
    std::vector<std::vector<uint8_t>> units;
    for (size_t n = 0; n < starts.size(); ++n) {
        size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : accessUnit.size();
        while (end > starts[n] && accessUnit[end - 1] == 0) --end;  // the fourth byte of a long start code
        units.emplace_back(accessUnit.begin() + long(starts[n]), accessUnit.begin() + long(end));
    }
    return units;
}

int nalType(const std::vector<uint8_t>& unit) { return unit.empty() ? -1 : unit[0] & 0x1F; }

class BitReader {
public:
    explicit BitReader(const std::vector<uint8_t>& unit) {
        for (size_t index = 1; index < unit.size(); ++index) {  // skip the header, drop emulation prevention
            if (index >= 3 && unit[index] == 3 && unit[index - 1] == 0 && unit[index - 2] == 0) continue;
            bytes_.push_back(unit[index]);
        }
    }
    int bit() {
        const int value = (bytes_.at(position_ / 8) >> (7 - position_ % 8)) & 1;
        ++position_;
        return value;
    }
    uint32_t unsignedExpGolomb() {
        int zeros = 0;
        while (bit() == 0) ++zeros;
        uint32_t value = 1;
        for (int n = 0; n < zeros; ++n) value = (value << 1) | uint32_t(bit());
        return value - 1;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// 0 P, 1 B, 2 I (slice_type modulo 5).
uint32_t sliceType(const std::vector<uint8_t>& unit) {
    BitReader reader(unit);
    reader.unsignedExpGolomb();  // first_mb_in_slice
    return reader.unsignedExpGolomb() % 5;
}

struct AccessUnitShape {
    bool idr = false;
    bool parameterSetsFirst = false;  // SPS then PPS before any slice
    bool hasParameterSets = false;
    std::vector<uint32_t> sliceTypes;
    std::vector<uint8_t> sps;
};

AccessUnitShape shapeOf(const std::vector<uint8_t>& accessUnit) {
    AccessUnitShape shape;
    const auto units = nalUnits(accessUnit);
    bool sawSps = false, sawPps = false, sawSlice = false;
    for (const auto& unit : units) {
        switch (nalType(unit)) {
            case 7:
                sawSps = !sawSlice;
                shape.sps = unit;
                shape.hasParameterSets = true;
                break;
            case 8:
                sawPps = sawSps && !sawSlice;
                shape.hasParameterSets = true;
                break;
            case 5:
                shape.idr = true;
                [[fallthrough]];
            case 1:
                sawSlice = true;
                shape.sliceTypes.push_back(sliceType(unit));
                break;
            default:
                break;
        }
    }
    shape.parameterSetsFirst = sawSps && sawPps;
    return shape;
}

// --- Decoding -----------------------------------------------------------------

double lumaPsnr(const std::vector<uint8_t>& decoded, const NV12Frame& source) {
    double squared = 0;
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const double difference = double(decoded[size_t(y) * source.width + x]) -
                                      double((*source.luma)[size_t(y) * source.lumaStride + x]);
            squared += difference * difference;
        }
    }
    const double mean = squared / (double(source.width) * source.height);
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

// --- The encoder under test ------------------------------------------------------

struct Delivered {
    std::vector<uint8_t> unit;
    int64_t microseconds;
};

// Records what the encoder delivers and waits for the frames in flight.
class RecordingEncoder {
public:
    RecordingEncoder() {
        encoder.setOutput([this](std::vector<uint8_t> unit, int64_t microseconds) {
            std::lock_guard lock(mutex_);
            delivered_.push_back({std::move(unit), microseconds});
        });
        encoder.setFailure([this](const std::string& message) {
            std::lock_guard lock(mutex_);
            failures_.push_back(message);
        });
    }
    // Submits and waits until the session has returned the frame.
    bool submit(const NV12Frame& frame, MediaTime at) {
        const bool taken = encoder.encode(frame, at);
        waitForFlight();
        return taken;
    }
    void waitForFlight() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (encoder.inFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(encoder.inFlight(), 0) << "a submitted frame never completed";
    }
    std::vector<Delivered> delivered() {
        std::lock_guard lock(mutex_);
        return delivered_;
    }
    std::vector<std::string> failures() {
        std::lock_guard lock(mutex_);
        return failures_;
    }

    VideoEncoder encoder;

private:
    std::mutex mutex_;
    std::vector<Delivered> delivered_;
    std::vector<std::string> failures_;
};

MacError::Case expectMacError(const std::function<void()>& action, const std::string& text) {
    try {
        action();
    } catch (const MacError& error) {
        EXPECT_EQ(error.text(), text);
        return error.which();
    }
    ADD_FAILURE() << "no MacError, expected: " << text;
    return MacError::Case::refused;
}

TEST(VideoEncoder, StreamOfMovingThenStillScreenDecodesAsConstrainedBaseline) {
    RecordingEncoder recording;
    VideoEncoder& encoder = recording.encoder;
    uint64_t random = 7;
    const NV12Frame still = stillFrame(kRecordedWidth, kRecordedHeight);
    constexpr int kFrames = 300;
    constexpr int kStillFrom = 150;
    constexpr int kForcedAt = 250;
    std::vector<int> expectedKeyFrames{0};  // the first frame of every session, and the forced one
    bool relaxedSeen = false;
    bool restoredSeen = false;
    int sharpAgainAt = -1;
    for (int index = 0; index < kFrames; ++index) {
        const double now = 100.0 + index / 60.0;
        const bool moving = index < kStillFrom;
        if (moving) {
            encoder.noteContentChange(now);
        } else if (encoder.screenStill(now)) {
            restoredSeen = true;
        }
        if (index == kForcedAt) {
            encoder.requestKeyframe();
            expectedKeyFrames.push_back(index);
        }
        const bool sharpBefore = encoder.sharp();
        ASSERT_TRUE(
            recording.submit(moving ? movingFrame(kRecordedWidth, kRecordedHeight, index, random) : still, MediaTime{index, 60}));
        if (encoder.sharp() != sharpBefore) {
            expectedKeyFrames.push_back(index);  // a quality switch rebuilds the session
            (encoder.sharp() ? restoredSeen : relaxedSeen) = true;
            if (encoder.sharp()) sharpAgainAt = index;
        }
    }
    EXPECT_TRUE(relaxedSeen) << "heavy motion relaxes the quantiser cap";
    EXPECT_TRUE(restoredSeen) << "a still screen gets sharp quality back";
    EXPECT_TRUE(encoder.sharp());
    EXPECT_TRUE(recording.failures().empty());

    const auto delivered = recording.delivered();
    ASSERT_EQ(delivered.size(), size_t(kFrames)) << "one access unit per frame";
    std::vector<int> keyFrames;
    int64_t keyBytes = 0;
    int64_t allBytes = 0;
    for (int index = 0; index < kFrames; ++index) {
        const auto& unit = delivered[size_t(index)].unit;
        ASSERT_GE(unit.size(), 5u);
        EXPECT_EQ(std::vector<uint8_t>(unit.begin(), unit.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 1}));
        EXPECT_EQ(delivered[size_t(index)].microseconds, std::llround(index * 1e6 / 60)) << index;
        const auto shape = shapeOf(unit);
        ASSERT_FALSE(shape.sliceTypes.empty()) << index;
        for (uint32_t type : shape.sliceTypes) EXPECT_NE(type, 1u) << "B slice in frame " << index;
        EXPECT_EQ(shape.hasParameterSets, shape.idr) << "parameter sets exactly with key frames, frame " << index;
        allBytes += int64_t(unit.size());
        if (!shape.idr) continue;
        keyFrames.push_back(index);
        keyBytes = int64_t(unit.size());
        EXPECT_TRUE(shape.parameterSetsFirst) << "SPS and PPS lead key frame " << index;
        ASSERT_GE(shape.sps.size(), 4u);
        EXPECT_EQ(shape.sps[1], 66) << "profile_idc Baseline";
        EXPECT_EQ(shape.sps[2] & 0xC0, 0xC0) << "constraint_set0 and constraint_set1: Constrained Baseline";
    }
    for (int expected : expectedKeyFrames) {
        EXPECT_NE(std::find(keyFrames.begin(), keyFrames.end(), expected), keyFrames.end()) << "no IDR at " << expected;
    }
    ASSERT_EQ(keyFrames.front(), 0);
    for (size_t n = 1; n < keyFrames.size(); ++n) EXPECT_LE(keyFrames[n] - keyFrames[n - 1], 120);
    EXPECT_LE(kFrames - keyFrames.back(), 120);
    const auto counters = encoder.counters();
    EXPECT_EQ(counters.encodedBytes, allBytes);
    EXPECT_EQ(counters.keyframeBytes, keyBytes);
    EXPECT_EQ(counters.inFlight, 0);

    H264Decoder decoder;
    ASSERT_TRUE(decoder.opened());
    std::vector<std::vector<uint8_t>> pictures;
    for (const auto& unit : delivered) {
        for (auto& picture : decoder.decode(&unit.unit)) pictures.push_back(std::move(picture.luma));
    }
    EXPECT_EQ(decoder.reorderDepth(), 0) << "pictures leave the decoder in input order";
    for (auto& picture : decoder.decode(nullptr)) pictures.push_back(std::move(picture.luma));
    EXPECT_EQ(decoder.errors(), 0);
    ASSERT_EQ(pictures.size(), size_t(kFrames));
    EXPECT_EQ(decoder.width(), kRecordedWidth);
    EXPECT_EQ(decoder.height(), kRecordedHeight);
    ASSERT_GT(sharpAgainAt, kStillFrom);
    EXPECT_GT(lumaPsnr(pictures[size_t(sharpAgainAt)], still), 38.0) << "the still screen is sent sharp at once";
    EXPECT_GT(lumaPsnr(pictures.back(), still), 45.0);
}

TEST(VideoEncoder, AThirdFrameWhileTwoAreInFlightIsRefusedAndEveryFrameCompletesOnce) {
    VideoEncoder encoder;
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int outputs = 0;
    encoder.setOutput([&](std::vector<uint8_t>, int64_t) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return open; });  // hold the session thread on the first frame
        ++outputs;
    });
    const NV12Frame frame = stillFrame(64, 48);
    EXPECT_TRUE(encoder.encode(frame, MediaTime{0, 60}));
    EXPECT_TRUE(encoder.encode(frame, MediaTime{1, 60}));
    EXPECT_EQ(encoder.inFlight(), 2);
    EXPECT_FALSE(encoder.encode(frame, MediaTime{2, 60}));
    EXPECT_EQ(encoder.inFlight(), 2);
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    encoder.stop();  // completes the pending frames
    EXPECT_EQ(encoder.inFlight(), 0);
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(encoder.dimensions(), (std::pair<int32_t, int32_t>{0, 0}));
}

TEST(VideoEncoder, SizeChangesAndStopStartNewSessionsWithAKeyFrame) {
    RecordingEncoder recording;
    VideoEncoder& encoder = recording.encoder;
    const NV12Frame small = stillFrame(64, 48);
    const NV12Frame large = stillFrame(96, 64);
    std::vector<bool> expectedIdr;
    for (const auto& [frame, idr] : {std::pair{&small, true}, {&small, false}, {&large, true}, {&large, false}}) {
        ASSERT_TRUE(recording.submit(*frame, MediaTime{int64_t(expectedIdr.size()), 30}));
        expectedIdr.push_back(idr);
    }
    EXPECT_EQ(encoder.dimensions(), (std::pair<int32_t, int32_t>{96, 64}));
    encoder.requestKeyframe();
    ASSERT_TRUE(recording.submit(large, MediaTime{4, 30}));
    expectedIdr.push_back(true);
    encoder.noteContentChange(1.0);
    encoder.stop();
    EXPECT_TRUE(encoder.sharp());
    EXPECT_EQ(encoder.motion(), MotionQuality{});
    ASSERT_TRUE(recording.submit(large, MediaTime{5, 30}));
    expectedIdr.push_back(true);

    const auto delivered = recording.delivered();
    ASSERT_EQ(delivered.size(), expectedIdr.size());
    for (size_t n = 0; n < delivered.size(); ++n) {
        EXPECT_EQ(shapeOf(delivered[n].unit).idr, expectedIdr[n]) << n;
        if (!expectedIdr[n]) continue;
        const auto& unit = delivered[n].unit;
        EXPECT_EQ(std::vector<uint8_t>(unit.begin(), unit.begin() + 5), (std::vector<uint8_t>{0, 0, 0, 1, 0x67}))
            << "start code, then the SPS";
    }
    EXPECT_EQ(delivered[1].microseconds, 33'333);
}

TEST(VideoEncoder, FailuresCarryTheirSentencesAndLeaveNothingInFlight) {
    RecordingEncoder recording;
    VideoEncoder& encoder = recording.encoder;
    NV12Frame empty;
    EXPECT_EQ(expectMacError([&] { encoder.encode(empty, MediaTime{0, 60}); }, VideoEncoder::unavailableText),
              MacError::Case::message);
    EXPECT_EQ(encoder.inFlight(), 0);
    expectMacError([&] { encoder.encode(stillFrame(63, 48), MediaTime{0, 60}); }, VideoEncoder::prepareText);
    EXPECT_EQ(encoder.dimensions(), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(encoder.inFlight(), 0);

    NV12Frame truncated = stillFrame(64, 48);
    truncated.chroma = std::make_shared<const std::vector<uint8_t>>(100, 128);
    expectMacError([&] { encoder.encode(truncated, MediaTime{0, 60}); }, VideoEncoder::rejectedText);
    EXPECT_EQ(encoder.inFlight(), 0);
    EXPECT_TRUE(encoder.forceKeyframe()) << "the refused frame's key frame is still owed";
    ASSERT_TRUE(recording.submit(stillFrame(64, 48), MediaTime{1, 60}));
    ASSERT_EQ(recording.delivered().size(), 1u);
    EXPECT_TRUE(shapeOf(recording.delivered()[0].unit).idr);

    encoder.setFrameRate(30);
    EXPECT_NO_THROW(encoder.applyRate());
    ASSERT_TRUE(recording.submit(stillFrame(64, 48), MediaTime{2, 60}));
    encoder.setFrameRate(0);
    expectMacError([&] { encoder.applyRate(); }, VideoEncoder::rateChangeText);
    EXPECT_EQ(encoder.dimensions(), (std::pair<int32_t, int32_t>{0, 0})) << "a failed rate change stops the session";
    EXPECT_NO_THROW(encoder.applyRate()) << "without a session nothing happens";
    EXPECT_TRUE(recording.failures().empty());
}

TEST(VideoEncoder, BitrateFollowsSizeAndFrameRateOrTheNetworkEstimate) {
    VideoEncoder encoder;
    struct Case {
        int64_t width, height, frameRate;
        std::optional<int64_t> network;
        int64_t expected;
    };
    const Case cases[] = {
        {1920, 1080, 60, std::nullopt, 6'220'800},
        {640, 360, 60, std::nullopt, 3'000'000},
        {3840, 2160, 60, std::nullopt, 16'000'000},
        {640, 360, 30, std::nullopt, 1'500'000},
        {3840, 2160, 30, std::nullopt, 8'000'000},
        {1920, 1080, 60, 500'000, 1'000'000},
        {1920, 1080, 60, 50'000'000, 37'324'800},
        {640, 360, 15, 50'000'000, 18'000'000},
        {1920, 1080, 120, 20'000'000, 20'000'000},
    };
    for (const auto& c : cases) {
        encoder.setFrameRate(c.frameRate);
        encoder.setNetworkBitrate(c.network);
        EXPECT_EQ(encoder.bitrate(c.width, c.height), c.expected) << c.width << "x" << c.height << "@" << c.frameRate;
    }
}

TEST(VideoEncoder, ScreenStillRestoresSharpModeOnlyOnceAfterTheDelays) {
    RecordingEncoder recording;
    VideoEncoder& encoder = recording.encoder;
    uint64_t random = 3;
    double now = 10.0;
    for (int index = 0; index < 4 && encoder.sharp(); ++index, now += 0.125) {
        encoder.noteContentChange(now);
        ASSERT_TRUE(recording.submit(movingFrame(kRecordedWidth, kRecordedHeight, index, random), MediaTime{index, 8}));
    }
    if (encoder.sharp()) {  // the relax request is applied with the next frame
        ASSERT_TRUE(recording.submit(movingFrame(kRecordedWidth, kRecordedHeight, 9, random), MediaTime{9, 8}));
    }
    ASSERT_FALSE(encoder.sharp());
    const double lastChange = encoder.motion().lastChange;
    EXPECT_FALSE(encoder.screenStill(lastChange + 0.59));
    EXPECT_FALSE(encoder.pendingQP());
    EXPECT_TRUE(encoder.screenStill(lastChange + 1.5));
    EXPECT_EQ(encoder.pendingQP(), MotionQuality::sharpQP);
    EXPECT_FALSE(encoder.screenStill(lastChange + 2));
    encoder.setMotionAdaptive(false);
    for (int index = 10; index < 13; ++index) {
        ASSERT_TRUE(recording.submit(movingFrame(kRecordedWidth, kRecordedHeight, index, random), MediaTime{index, 8}));
    }
    EXPECT_TRUE(encoder.sharp());
    EXPECT_FALSE(encoder.motion().relaxed);
    EXPECT_FALSE(encoder.pendingQP()) << "with motion adaptation off, heavy frames change nothing";
}

TEST(AnnexBAccessUnit, LengthPrefixedUnitsBecomeStartCodedOrAreDiscardedWhole) {
    const std::vector<std::vector<uint8_t>> sets{{0x67, 1, 2}, {}, {0x68, 3}};
    const std::vector<uint8_t> two{0, 0, 0, 2, 0x65, 9, 0, 0, 0, 1, 0x41};
    EXPECT_EQ(AnnexBAccessUnit::assemble(sets, two),
              (std::vector<uint8_t>{0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 3, 0, 0, 0, 1, 0x65, 9, 0, 0, 0, 1, 0x41}));
    EXPECT_EQ(AnnexBAccessUnit::assemble({}, two), (std::vector<uint8_t>{0, 0, 0, 1, 0x65, 9, 0, 0, 0, 1, 0x41}));
    const std::vector<uint8_t> zeroLength{0, 0, 0, 2, 0x65, 9, 0, 0, 0, 0};
    EXPECT_FALSE(AnnexBAccessUnit::assemble(sets, zeroLength));
    const std::vector<uint8_t> overrun{0, 0, 0, 3, 0x65, 9};
    EXPECT_FALSE(AnnexBAccessUnit::assemble(sets, overrun));
    const std::vector<uint8_t> huge{0xFF, 0xFF, 0xFF, 0xFF, 0x65};
    EXPECT_FALSE(AnnexBAccessUnit::assemble({}, huge));
    const std::vector<uint8_t> trailing{0, 0, 0, 1, 0x41, 0, 0};
    EXPECT_EQ(AnnexBAccessUnit::assemble({}, trailing), (std::vector<uint8_t>{0, 0, 0, 1, 0x41}))
        << "fewer than four bytes after the last unit are not a unit";
}

TEST(MediaTime, MicrosecondsRoundHalfAwayFromZero) {
    struct Case {
        MediaTime time;
        int64_t expected;
    };
    const Case cases[] = {
        {{1, 3}, 333'333},
        {{1, 6}, 166'667},
        {{-1, 6}, -166'667},
        {{1, 2'000'000}, 1},
        {{-1, 2'000'000}, -1},
        {{1, 3'000'000}, 0},
        {{7, 0}, 0},
        {{86'400'000'000'000'123, 1'000'000'000}, 86'400'000'000'000},  // a day of uptime in nanoseconds
    };
    for (const auto& c : cases) EXPECT_EQ(c.time.microseconds(), c.expected) << c.time.value << "/" << c.time.timescale;
}

}  // namespace
