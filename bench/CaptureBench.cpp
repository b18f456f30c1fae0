// The simulated capture-to-transport path at 1920x1080 and 60 frames per
// second, taken apart: the simulated Mac drawing each picture, the encoder
// alone on those pictures ("raw encoder"), the transport framing the access
// units into the helper double, and the whole path from the stream's sample
// through the capture controller's sample path and the encoder to the helper
// ("capture path"), on the same pictures. The ratio of speed is the path's
// frame rate as a fraction of the raw encoder's.
//
// The path runs on a virtual clock that moves one frame interval per sample,
// so its frame gate and freshness check see a 60 fps stream however fast the
// machine is; the times are real. Each sample is handed over once the encoder
// and the transport take another frame, as the raw encoder's loop waits for
// the encoder, so both do the same work.
//
// Usage: CaptureBench [rounds | smoke]   (default 9 rounds)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "bench/support/HelperDoubleBundle.h"
#include "bench/support/InterleavedRounds.h"
#include "bench/support/RunArguments.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/CaptureMediaOutputs.h"
#include "native/App/capture/stream/CaptureSampleReading.h"
#include "native/App/media/VideoEncoder.h"
#include "native/App/transport/Transport.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/sim/DefaultMac.h"
#include "platform/sim/ScreenPicture.h"
#include "platform/sim/SimState.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/VirtualClock.h"

using namespace vantoro;
using bench::InterleavedRounds;
using bench::RatioOf;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFramesPerRun = 120;
constexpr int kSmokeFrames = 10;
constexpr int64_t kFrameNanoseconds = 1'000'000'000 / 60;

// The default Mac with a window that moves 8 points a frame, so every picture is new.
std::vector<sim::SimState> machines(int frames) {
    sim::SimState state = sim::defaultMac();
    sim::RunningApp app;
    app.bundleIdentifier = "com.example.Mover";
    app.name = "Mover";
    const int32_t pid = state.addApp(app);
    sim::Window window;
    window.ownerPid = pid;
    window.spaces = {state.display(1)->currentSpace};
    window.frame = {0, 200, 500, 400};
    const uint32_t number = state.addWindow(window);
    std::vector<sim::SimState> states;
    for (int index = 0; index < frames; ++index) {
        state.moveWindow(number, {8.0 * index, 200, 500, 400});
        states.push_back(state);
    }
    return states;
}

void pause() { std::this_thread::sleep_for(std::chrono::microseconds(50)); }

std::vector<platform::PixelBuffer> render(const std::vector<sim::SimState>& states) {
    std::vector<platform::PixelBuffer> pictures;
    for (const auto& state : states) pictures.push_back(sim::ScreenPicture::of(state, 1, kWidth, kHeight, true)->render());
    return pictures;
}

std::vector<std::vector<uint8_t>> encodeAlone(const std::vector<platform::PixelBuffer>& pictures, bool keep) {
    std::vector<std::vector<uint8_t>> units;
    std::mutex lock;
    VideoEncoder encoder;
    encoder.setMotionAdaptive(false);
    encoder.setOutput([&](std::vector<uint8_t> unit, int64_t) {
        std::lock_guard guard(lock);
        if (keep) units.push_back(std::move(unit));
    });
    for (int64_t index = 0; index < int64_t(pictures.size()); ++index) {
        platform::CaptureSample sample;
        sample.imageBuffer = pictures[size_t(index)];
        const auto frame = *CaptureSampleReading::frame(sample);
        while (!encoder.encode(frame, MediaTime{index, 60})) pause();
    }
    while (encoder.inFlight() > 0) pause();
    return units;
}

void deliverAll(CaptureController& capture, platform::ScreenCaptureStream& stream, Transport& transport,
                const std::vector<platform::PixelBuffer>& pictures, platform::VirtualClock& clock);

// The helper is started before the clock starts, here and in the path.
bench::Sample frameAlone(const std::vector<std::vector<uint8_t>>& units) {
    Transport transport;
    transport.start(bench::samplePairing());
    transport.openMediaFence();
    int64_t index = 0;
    return bench::measure([&] {
        for (const auto& unit : units) {
            while (!transport.readyForVideo(0)) pause();
            transport.frame(unit, TransportRecord::video, index++ * 16'667);
        }
        transport.waitUntilWritten();
    });
}

// The whole path; counts a run in which fewer frames reached the encoder than were given.
bench::Sample throughCapture(const std::vector<platform::PixelBuffer>& pictures, platform::VirtualClock& clock,
                             int64_t& shortRuns) {
    Transport transport;
    transport.start(bench::samplePairing());
    transport.openMediaFence();
    CaptureController capture;
    capture.pipelineEvidence().reset(true);
    CaptureMediaOutputs::connect(capture, transport);
    capture.resetFrameRates();
    capture.videoPathForTesting();
    capture.encoder().setMotionAdaptive(false);
    auto stream = platform::ScreenCaptureStream::create(1, {}, {});
    capture.streamSlotForTesting().install(stream, capture.generationForTesting(), std::nullopt);
    const auto sample = bench::measure([&] { deliverAll(capture, *stream, transport, pictures, clock); });
    const auto counters = capture.pipelineEvidence().values();
    const auto submitted = counters.find(CapturePipelineEvidence::counterName(CapturePipelineEvidence::Event::submitted));
    if (submitted == counters.end() || submitted->second != int64_t(pictures.size())) {
        ++shortRuns;
        for (const auto& [name, count] : counters)
            std::printf("    %s %lld", name.c_str(), (long long)count);
        std::printf("\n");
    }
    return sample;
}

void deliverAll(CaptureController& capture, platform::ScreenCaptureStream& stream, Transport& transport,
                const std::vector<platform::PixelBuffer>& pictures, platform::VirtualClock& clock) {
    auto& videoQueue = capture.sampleQueueForTesting(platform::CaptureOutputType::screen);
    for (const auto& picture : pictures) {
        clock.advance(std::chrono::nanoseconds(kFrameNanoseconds));
        platform::CaptureSample sample;
        sample.presentationTime = {int64_t(clock.uptimeNanoseconds()), 1'000'000'000};
        sample.attachments = nlohmann::json{{platform::CaptureSample::statusKey, platform::CaptureSample::complete}};
        sample.imageBuffer = picture;
        while (capture.encoder().inFlight() >= 2 || !transport.readyForVideo(capture.encoder().inFlight())) pause();
        videoQueue.async([&capture, &stream, sample = std::move(sample)] {
            capture.streamDidOutputForTesting(stream, sample, platform::CaptureOutputType::screen);
        });
        videoQueue.drain();
    }
    while (capture.encoder().inFlight() > 0) pause();
    transport.waitUntilWritten();
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto run = bench::RunArguments::parse(argc, argv, 9);
    const int frames = run.workload(kFramesPerRun, kSmokeFrames);
    bench::application("CaptureBench");
    bench::helperDoubleBundle(VANTORO_HELPER_DOUBLE);
    platform::VirtualClock clock;
    platform::Clock::setCurrent(&clock);

    const auto states = machines(frames);
    const auto pictures = render(states);
    const auto units = encodeAlone(pictures, true);
    std::printf("== %d pictures of %dx%d per run, %s ==\n", frames, kWidth, kHeight, run.roundsText().c_str());
    int64_t shortRuns = 0;
    const auto measured =
        InterleavedRounds::run({{"render (simulated Mac)", [&] { return bench::measure([&] { render(states); }); }},
                                {"raw encoder", [&] { return bench::measure([&] { encodeAlone(pictures, false); }); }},
                                {"framing (transport)", [&] { return frameAlone(units); }},
                                {"capture path", [&] { return throughCapture(pictures, clock, shortRuns); }}},
                               run.rounds());
    measured.printTable(frames, "frame");
    const double ratio = measured.printRatio("capture path", "raw encoder", RatioOf::speed);
    std::printf("  the capture path at %.2fx of the raw encoder's frame rate (goal 0.8x or better)%s\n", ratio,
                shortRuns ? "; some runs submitted fewer frames than they were given" : "");
    QCoreApplication::processEvents();
    platform::Clock::setCurrent(nullptr);
    return 0;
}
