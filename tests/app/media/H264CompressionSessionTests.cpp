#include <sched.h>

#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/media/H264CompressionSession.h"
#include "native/App/media/EncoderThreads.h"
#include "platform/process/UsableCpus.h"

using namespace vantoro;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Every frame new noise: the encoder spends whatever its rate control allows.
NV12Frame noiseFrame(uint64_t& state, int width = kWidth, int height = kHeight) {
    std::vector<uint8_t> luma(size_t(width) * height);
    std::vector<uint8_t> chroma(size_t(width) * height / 2, 128);
    for (auto& sample : luma) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        sample = uint8_t(16 + state % 220);
    }
    return NV12Frame::packed(width, height, std::move(luma), std::move(chroma));
}

class SizeRecorder {
public:
    H264CompressionSession::Output output() {
        return [this](bool failed, std::optional<H264CompressionSession::Sample> sample) {
            std::lock_guard lock(mutex_);
            failures_ += failed;
            sizes_.push_back(sample ? int64_t(sample->data.size()) : 0);
        };
    }
    // Mean size of the last `count` frames.
    double meanOfLast(size_t count) {
        std::lock_guard lock(mutex_);
        return double(std::accumulate(sizes_.end() - long(count), sizes_.end(), int64_t{0})) / double(count);
    }
    int failures() {
        std::lock_guard lock(mutex_);
        return failures_;
    }

private:
    std::mutex mutex_;
    std::vector<int64_t> sizes_;
    int failures_ = 0;
};

void encodeFrames(H264CompressionSession& session, int count, uint64_t& state, int64_t& index) {
    for (int n = 0; n < count; ++n, ++index) {
        ASSERT_TRUE(session.encodeFrame(noiseFrame(state), MediaTime{index, 60}, false));
        session.completeFrames();
    }
}

std::unique_ptr<H264CompressionSession> prepared(H264CompressionSession::Output output, int64_t bitrate,
                                                 int width = kWidth, int height = kHeight) {
    auto session = H264CompressionSession::create(width, height, std::move(output));
    EXPECT_TRUE(session);
    EXPECT_TRUE(session->setRealTime() && session->disallowFrameReordering() && session->setConstrainedBaselineProfile());
    EXPECT_TRUE(session->setAverageBitRate(bitrate) && session->setMaxKeyFrameInterval(120) &&
                session->setExpectedFrameRate(60));
    EXPECT_TRUE(session->prepareToEncodeFrames());
    return session;
}

// The slice NAL units (types 1 and 5) of a length-prefixed frame.
int sliceCount(const std::vector<uint8_t>& data) {
    int slices = 0;
    for (size_t at = 0; at + 4 < data.size();) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        const int type = data[at + 4] & 0x1f;
        slices += type == 1 || type == 5;
        at += 4 + length;
    }
    return slices;
}

TEST(H264CompressionSession, BitrateChangesTakeHoldInTheRunningSession) {
    SizeRecorder recorder;
    auto session = prepared(recorder.output(), 4'800'000);  // 10,000 bytes a frame at 60 fps
    uint64_t state = 11;
    int64_t index = 0;
    encodeFrames(*session, 120, state, index);
    const double high = recorder.meanOfLast(30);
    ASSERT_TRUE(session->setAverageBitRate(2'400'000));  // 5,000 bytes a frame
    encodeFrames(*session, 120, state, index);
    const double low = recorder.meanOfLast(30);
    ASSERT_TRUE(session->setExpectedFrameRate(30));  // the same bits per second over half the frames
    encodeFrames(*session, 120, state, index);
    const double halfRate = recorder.meanOfLast(30);
    EXPECT_NEAR(high, 10'000, 2'500);
    EXPECT_NEAR(low, 5'000, 1'250);
    EXPECT_NEAR(halfRate, 2 * low, 0.25 * 2 * low);
    EXPECT_EQ(recorder.failures(), 0);
}

// Each sliced thread codes one slice of the picture, so a frame's slices show
// how many threads the session runs: the rule's count for the size, not
// x264's (one per core).
TEST(H264CompressionSession, RunsTheThreadCountTheRuleGivesThePictureSize) {
    for (const int height : {240, 1080}) {
        std::vector<uint8_t> data;
        auto session = prepared(
            [&](bool, std::optional<H264CompressionSession::Sample> sample) {
                if (sample) data = sample->data;
            },
            8'000'000, 640, height);
        uint64_t state = 5;
        ASSERT_TRUE(session->encodeFrame(noiseFrame(state, 640, height), MediaTime{0, 60}, true));
        session->completeFrames();
        EXPECT_EQ(sliceCount(data), EncoderThreads::forPicture(640, height, platform::UsableCpus::count()))
            << "at 640x" << height;
    }
}

// The calling thread limited to one CPU, as taskset limits a process; the
// mask it had comes back at the end of the scope.
class OneCpuAffinity {
public:
    OneCpuAffinity() {
        EXPECT_EQ(::sched_getaffinity(0, sizeof(previous_), &previous_), 0);
        int first = 0;
        while (!CPU_ISSET(first, &previous_)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        EXPECT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    }
    ~OneCpuAffinity() { ::sched_setaffinity(0, sizeof(previous_), &previous_); }
    OneCpuAffinity(const OneCpuAffinity&) = delete;
    OneCpuAffinity& operator=(const OneCpuAffinity&) = delete;

private:
    cpu_set_t previous_{};
};

// A 1080-row picture asks for four threads, but a process allowed one CPU
// codes it in one slice: the count is of the CPUs it may use, not the machine's.
TEST(H264CompressionSession, CountsOnlyTheCpusTheProcessMayRunOn) {
    const OneCpuAffinity limited;
    ASSERT_EQ(platform::UsableCpus::count(), 1U);
    std::vector<uint8_t> data;
    auto session = prepared(
        [&](bool, std::optional<H264CompressionSession::Sample> sample) {
            if (sample) data = sample->data;
        },
        8'000'000, 640, 1080);
    uint64_t state = 5;
    ASSERT_TRUE(session->encodeFrame(noiseFrame(state, 640, 1080), MediaTime{0, 60}, true));
    session->completeFrames();
    EXPECT_EQ(sliceCount(data), 1);
}

TEST(H264CompressionSession, PropertiesOfTheOpenedEncoderCannotChange) {
    SizeRecorder recorder;
    auto session = prepared(recorder.output(), 1'000'000);
    EXPECT_FALSE(session->setMaxAllowedFrameQP(24));
    EXPECT_FALSE(session->setMaxKeyFrameInterval(60));
    EXPECT_FALSE(session->setConstrainedBaselineProfile());
    EXPECT_FALSE(session->prepareToEncodeFrames());
    EXPECT_FALSE(session->setAverageBitRate(0));
    EXPECT_FALSE(session->setExpectedFrameRate(0));
    session->invalidate();
    uint64_t state = 1;
    EXPECT_FALSE(session->encodeFrame(noiseFrame(state), MediaTime{0, 60}, true)) << "an invalidated session takes nothing";
}

}  // namespace
