// Real-time headroom of the encoders: milliseconds per H.264 frame at the
// bitrates the encoder chooses for the size, against the 60 fps budget of
// 16.7 ms, and Opus encoding time as a fraction of the audio's duration.

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "native/App/media/AudioEncoder.h"
#include "native/App/media/MediaTime.h"
#include "native/App/media/NV12Frame.h"
#include "native/App/media/VideoEncoder.h"

using namespace vantoro;

namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60;

// A desktop with a document window whose text scrolls `offset` rows.
NV12Frame desktopFrame(int width, int height, int offset) {
    std::vector<uint8_t> luma(size_t(width) * height);
    std::vector<uint8_t> chroma(size_t(width) * (height / 2), 128);
    const int left = width / 6, right = width * 5 / 6, top = height / 8, bottom = height * 7 / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t value = uint8_t(60 + (x + 2 * y) * 80 / (width + 2 * height));
            if (x >= left && x < right && y >= top && y < bottom) {
                const int row = y + offset;
                const bool textLine = (row / 14) % 2 == 0 && row % 14 > 2;
                const bool glyph = ((x * 7 + row * 3) / 5 + (x / 9) * (row / 14)) % 3 == 0;
                value = textLine && glyph ? 24 : 232;
            }
            luma[size_t(y) * width + x] = value;
        }
    }
    return NV12Frame::packed(width, height, std::move(luma), std::move(chroma));
}

// Waits without spinning, so the encoder's threads keep every core.
void pause() { std::this_thread::sleep_for(std::chrono::microseconds(100)); }

void waitForFlight(const VideoEncoder& encoder) {
    while (encoder.inFlight() > 0) pause();
}

// Submits frames as the capture does (two in flight at most) and reports the
// steady-state time per frame.
void encodeScrolling(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    std::vector<NV12Frame> frames;
    for (int n = 0; n < 30; ++n) frames.push_back(desktopFrame(width, height, n * 6));
    VideoEncoder encoder;
    encoder.setOutput([](std::vector<uint8_t> unit, int64_t) { benchmark::DoNotOptimize(unit.data()); });
    int64_t index = 0;
    encoder.encode(frames[0], MediaTime{index++, 60});  // build the session outside the timing
    waitForFlight(encoder);
    int64_t submitted = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        while (!encoder.encode(frames[size_t(index % int64_t(frames.size()))], MediaTime{index, 60})) {
            pause();
        }
        ++index;
        ++submitted;
    }
    waitForFlight(encoder);
    const double elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double perFrame = elapsedMs / double(submitted);
    state.counters["ms_per_frame"] = perFrame;
    state.counters["fps"] = 1000.0 / perFrame;
    state.counters["x_realtime_60fps"] = kFrameBudgetMs / perFrame;
    state.counters["sharp_mode"] = encoder.sharp() ? 1 : 0;
    state.counters["target_Mbps"] = double(encoder.bitrate(width, height)) / 1e6;
    state.counters["produced_Mbps"] = double(encoder.counters().encodedBytes) * 8 / (double(index) / 60) / 1e6;
}
BENCHMARK(encodeScrolling)->Args({1920, 1080})->Args({2880, 1800})->Unit(benchmark::kMillisecond)->UseRealTime();

void encodeOpus(benchmark::State& state) {
    constexpr size_t kBatch = 1'024;
    std::vector<float> batch(kBatch * 2);
    for (size_t n = 0; n < kBatch; ++n) {
        batch[2 * n] = float(0.4 * std::sin(n * 0.0576));
        batch[2 * n + 1] = float(0.4 * std::sin(n * 0.0864));
    }
    AudioEncoder encoder;
    int64_t bytes = 0;
    encoder.setOutput([&](std::vector<uint8_t> packet) { bytes += int64_t(packet.size()); });
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        encoder.samples(batch);
        frames += int64_t(kBatch);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audioSeconds = double(frames) / AudioEncoder::sampleRate;
    state.counters["fraction_of_realtime"] = elapsed / audioSeconds;
    state.counters["kbps"] = double(bytes) * 8 / audioSeconds / 1000;
}
BENCHMARK(encodeOpus)->UseRealTime();

}  // namespace
