#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <opus.h>

#include "native/App/media/AudioEncoder.h"

using namespace vantoro;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Stereo tones: 440 Hz on the left, 660 Hz on the right, at half scale.
std::vector<float> tone(size_t frames, size_t firstFrame = 0) {
    std::vector<float> interleaved(frames * 2);
    for (size_t frame = 0; frame < frames; ++frame) {
        const double t = double(firstFrame + frame) / AudioEncoder::sampleRate;
        interleaved[2 * frame] = float(0.5 * std::sin(2 * kPi * 440 * t));
        interleaved[2 * frame + 1] = float(0.5 * std::sin(2 * kPi * 660 * t));
    }
    return interleaved;
}

std::vector<uint8_t> bytesOf(const std::vector<float>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

AudioStreamDescription captureFormat() {
    return {48'000, AudioStreamDescription::linearPCM, AudioStreamDescription::floatFlag, 32, 2};
}

AudioSampleBuffer interleavedBuffer(const std::vector<float>& interleaved) {
    return {captureFormat(), int64_t(interleaved.size() / 2), {bytesOf(interleaved)}};
}

AudioSampleBuffer planarBuffer(const std::vector<float>& interleaved) {
    std::vector<float> left, right;
    for (size_t n = 0; n < interleaved.size(); n += 2) {
        left.push_back(interleaved[n]);
        right.push_back(interleaved[n + 1]);
    }
    auto format = captureFormat();
    format.formatFlags |= AudioStreamDescription::nonInterleavedFlag;
    return {format, int64_t(left.size()), {bytesOf(left), bytesOf(right)}};
}

struct Collected {
    std::vector<std::vector<uint8_t>> packets;
    std::vector<double> levels;
};

void collect(AudioEncoder& encoder, Collected& collected) {
    encoder.setOutput([&](std::vector<uint8_t> packet) { collected.packets.push_back(std::move(packet)); });
    encoder.setObserveLevel([&](double level) { collected.levels.push_back(level); });
}

TEST(AudioEncoder, TwoSecondsBecomeTwentyMillisecondPacketsThatDecodeBack) {
    AudioEncoder encoder;
    ASSERT_TRUE(encoder.available());
    Collected collected;
    collect(encoder, collected);
    const auto audio = tone(96'000);
    for (size_t offset = 0; offset < audio.size(); offset += 1'024) {  // the capture's uneven batches
        const size_t end = std::min(audio.size(), offset + 1'024);
        encoder.encode(interleavedBuffer(std::vector<float>(audio.begin() + long(offset), audio.begin() + long(end))));
    }
    ASSERT_EQ(collected.packets.size(), 100u);
    EXPECT_TRUE(encoder.pending().empty());

    int error = 0;
    OpusDecoder* decoder = opus_decoder_create(48'000, 2, &error);
    ASSERT_EQ(error, OPUS_OK);
    std::vector<float> decoded;
    for (const auto& packet : collected.packets) {
        EXPECT_GT(packet.size(), 0u);
        EXPECT_LE(packet.size(), size_t(AudioEncoder::maxPacketBytes));
        EXPECT_EQ(opus_packet_get_nb_samples(packet.data(), opus_int32(packet.size()), 48'000), 960);
        std::vector<float> pcm(5'760 * 2);
        const int frames = opus_decode_float(decoder, packet.data(), opus_int32(packet.size()), pcm.data(), 5'760, 0);
        ASSERT_EQ(frames, 960);
        decoded.insert(decoded.end(), pcm.begin(), pcm.begin() + 2 * frames);
    }
    opus_decoder_destroy(decoder);
    // The tone comes back: same level on both channels after the codec's start-up.
    double inputPower = 0, outputPower = 0;
    for (size_t n = 9'600; n < decoded.size(); ++n) {
        inputPower += double(audio[n]) * audio[n];
        outputPower += double(decoded[n]) * decoded[n];
    }
    EXPECT_NEAR(std::sqrt(outputPower / inputPower), 1.0, 0.1);
}

TEST(AudioEncoder, SamplesWaitForWholePackets) {
    AudioEncoder encoder;
    Collected collected;
    collect(encoder, collected);
    encoder.samples(tone(480));
    EXPECT_TRUE(collected.packets.empty());
    encoder.samples(tone(480, 480));
    EXPECT_EQ(collected.packets.size(), 1u);
    EXPECT_TRUE(encoder.pending().empty());
    encoder.samples(tone(1'000));
    EXPECT_EQ(collected.packets.size(), 2u);
    EXPECT_EQ(encoder.pending().size(), 80u);
    encoder.clearPending();
    EXPECT_TRUE(encoder.pending().empty());
    encoder.samples({});
    EXPECT_EQ(collected.levels.size(), 3u) << "an empty list reports no level";
    EXPECT_NEAR(collected.levels[0], std::sqrt((0.25 / 2 + 0.25 / 2) / 2), 0.01);
}

TEST(AudioEncoder, PlanarInputEncodesLikeTheSameAudioInterleaved) {
    AudioEncoder planar, interleaved;
    Collected fromPlanar, fromInterleaved;
    collect(planar, fromPlanar);
    collect(interleaved, fromInterleaved);
    const auto audio = tone(4'800);
    planar.encode(planarBuffer(audio));
    interleaved.encode(interleavedBuffer(audio));
    ASSERT_EQ(fromPlanar.packets.size(), 5u);
    EXPECT_EQ(fromPlanar.packets, fromInterleaved.packets);
    EXPECT_EQ(fromPlanar.levels, fromInterleaved.levels);
}

TEST(AudioEncoder, InputItCannotUseIsIgnored) {
    AudioEncoder encoder;
    Collected collected;
    collect(encoder, collected);
    const auto audio = tone(960);
    auto with = [&](auto change) {
        auto buffer = interleavedBuffer(audio);
        change(buffer);
        encoder.encode(buffer);
    };
    with([](AudioSampleBuffer& b) { b.format->sampleRate = 44'100; });
    with([](AudioSampleBuffer& b) { b.format->bitsPerChannel = 16; b.format->formatFlags = 0; });
    with([](AudioSampleBuffer& b) { b.format->formatFlags = 0; });
    with([](AudioSampleBuffer& b) { b.format->channelsPerFrame = 1; });
    with([](AudioSampleBuffer& b) { b.format->formatID = 0x2E6D7033; });  // '.mp3'
    with([](AudioSampleBuffer& b) { b.format.reset(); });
    with([](AudioSampleBuffer& b) { b.buffers[0].pop_back(); });            // frames x 8 - 1 bytes
    with([](AudioSampleBuffer& b) { b.buffers.clear(); });
    with([](AudioSampleBuffer& b) { b.buffers.assign(3, b.buffers[0]); });  // more buffers than the list holds
    with([](AudioSampleBuffer& b) { b.buffers.push_back({}); });           // planar, right channel empty
    with([](AudioSampleBuffer& b) { b.frameCount = -1; });
    EXPECT_TRUE(collected.packets.empty());
    EXPECT_TRUE(collected.levels.empty());
    EXPECT_TRUE(encoder.pending().empty());
    encoder.encode(interleavedBuffer(audio));
    EXPECT_EQ(collected.packets.size(), 1u) << "the encoder still works";
}

}  // namespace
