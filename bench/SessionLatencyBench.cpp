// What the phone waits for after a window moves on the Mac: from the moment
// the move is asked of the simulated Mac to the moment the viewer has decoded
// the first picture that shows the window at its new place.
//
// The whole session path runs as in a session: the simulated Mac's capture
// stream of the main display at 1920x1080, ticking at a real 60 frames a
// second on the system clock (not a virtual one), the capture controller's
// sample path, the video encoder and the transport into the helper double,
// which relays every record to the headless session viewer (the browser's
// side the session test drives, tests/doubles/viewer) over its socket. The
// viewer decodes each access unit with libavcodec and stamps each picture
// with CLOCK_MONOTONIC as the decoder hands it over (FrameFile), so the time
// is the decode's, not the moment this program reads the file.
//
// A window alternates between two places that do not overlap. Each move is
// one transaction of the simulated Mac; the clock starts before it begins.
// The transaction publishes the new state when it renames its file, before it
// syncs the folder and releases its lock, and the stream reads the machine
// without the lock, so the moved window may be drawn, encoded and decoded
// before the transaction returns.
// A first move, not counted, starts the stream (the encoder's session and
// its key frame).
// The move is seen once every one of a grid of pixels sampled inside the
// window's new rectangle is within `kTolerance` levels of the window's fill
// in each of Y, Cb and Cr; the next move comes after a settling pause and a
// random part of a frame interval, so moves fall at every phase of the
// stream's ticks. A picture this program never read (two decoded between
// two looks) might have shown the move first: such moves are counted.
//
// It prints the 50th and 95th percentiles of the wait, the part of it spent
// before the stream's tick that drew the first picture showing the move (from
// that picture's presentation time), and beside them the encoder's own time per frame on
// the same two pictures, alternating as the moves did: each submitted alone
// to a video encoder of its own and timed until its access unit comes out.
//
// With `late`, every tenth complete sample reaches the sample path 160 ms
// after its tick, as a busy machine now and then hands one over late; while
// it waits, so does the stream's next tick (the stream hands its samples over
// one at a time). Each such sample is counted stale, and the move it shows
// must still reach the viewer.
//
// Usage: SessionLatencyBench [moves | smoke] [late]   (default 200 moves, at
//        least 200; a smoke run makes 4 moves on a 640x360 capture; `late`
//        in any place)

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>

#include "bench/support/HelperDoubleBundle.h"
#include "bench/support/RunArguments.h"
#include "bench/support/Spread.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/CaptureMediaOutputs.h"
#include "native/App/capture/stream/CaptureSampleReading.h"
#include "native/App/media/VideoEncoder.h"
#include "native/App/transport/Transport.h"
#include "platform/screencapture/ScreenCaptureStream.h"
#include "platform/sim/DefaultMac.h"
#include "platform/sim/ScreenPicture.h"
#include "platform/sim/SimulatedMac.h"
#include "platform/sim/SimulatedOperation.h"
#include "tests/app/shell/ViewerChild.h"

using namespace vantoro;
using testing::FrameFile;
using testing::H264Decoder;
using testing::ViewerChild;

namespace {

// The capture's picture; a smoke run takes a small one, which a build with
// the sanitizers draws fast enough for its samples to stay fresh.
struct PictureSize {
    int32_t width;
    int32_t height;
};
constexpr PictureSize kMeasuredSize{1920, 1080};
constexpr PictureSize kSmokeSize{640, 360};
constexpr int kMinimumMoves = 200;
constexpr int kSmokeMoves = 4;
// Levels of Y, Cb and Cr a sampled pixel may differ from the window's fill.
constexpr int kTolerance = 16;
// Sampled pixels across and down the window's rectangle, kept clear of its edges.
constexpr int kGrid = 5;
constexpr int kEdge = 16;
constexpr auto kFrameInterval = std::chrono::nanoseconds(1'000'000'000 / 60);
// After a move was seen, before the next: the encoder's follow-up frames settle.
constexpr auto kSettle = std::chrono::milliseconds(100);
// How long a move may take to be seen before it counts as never seen.
constexpr auto kSeenWithin = std::chrono::seconds(5);
// With `late`: every this many complete samples, one reaches the sample path this late.
constexpr int64_t kLateEvery = 10;
constexpr auto kLateBy = std::chrono::milliseconds(160);
// Between two looks at the viewer's latest picture.
constexpr auto kLook = std::chrono::microseconds(500);
const sim::CaptureScene::Color kWindowColor{230, 120, 40};
// Two places on the 1512 x 982 point main display, apart from each other.
const platform::Rect kPlaces[2] = {{120, 160, 420, 300}, {900, 560, 420, 300}};

int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The default Mac with one window of `kWindowColor` at the first place, in
// front on the main display's current Space; its number.
uint32_t prepareMac(const sim::SimulatedMac& mac) {
    return mac.transact([](sim::SimState& state) {
        state = sim::defaultMac();
        sim::RunningApp app;
        app.bundleIdentifier = "com.example.Mover";
        app.name = "Mover";
        const int32_t pid = state.addApp(app);
        sim::Window window;
        window.ownerPid = pid;
        window.spaces = {state.mainDisplay()->currentSpace};
        window.frame = kPlaces[0];
        const uint32_t number = state.addWindow(window);
        state.capture.windowColors[number] = kWindowColor;
        return number;
    });
}

// The pixels sampled inside the window's rectangle in a picture of the
// machine, and the window's fill in Y, Cb and Cr.
struct Probe {
    PictureSize size;
    std::vector<std::pair<int, int>> points;
    std::array<uint8_t, 3> fill;

    static Probe at(const sim::ScreenPicture& picture) {
        const auto found =
            std::find_if(picture.fills.begin(), picture.fills.end(), [](const auto& fill) { return fill.color == kWindowColor; });
        if (found == picture.fills.end()) throw std::runtime_error("the window is not on the main display");
        Probe probe{{picture.width, picture.height}, {}, sim::ScreenPicture::ycbcr(kWindowColor)};
        for (int row = 0; row < kGrid; ++row) {
            for (int column = 0; column < kGrid; ++column) {
                probe.points.emplace_back(found->x + kEdge + column * (found->width - 2 * kEdge) / (kGrid - 1),
                                          found->y + kEdge + row * (found->height - 2 * kEdge) / (kGrid - 1));
            }
        }
        return probe;
    }

    // A decoded picture.
    bool shownIn(const H264Decoder::Picture& picture) const {
        if (picture.width != size.width || picture.height != size.height) return false;
        return matches([&](int x, int y) { return picture.at(x, y); });
    }
    // A picture as the stream renders it.
    bool shownIn(const platform::PixelBuffer& buffer) const {
        return matches([&](int x, int y) {
            const size_t pair = size_t(y / 2) * buffer.chromaStride + 2 * size_t(x / 2);
            return std::array<int, 3>{(*buffer.luma)[size_t(y) * buffer.lumaStride + x], (*buffer.chroma)[pair],
                                      (*buffer.chroma)[pair + 1]};
        });
    }

private:
    template <typename PixelAt>
    bool matches(PixelAt&& pixelAt) const {
        return std::all_of(points.begin(), points.end(), [&](const auto& point) {
            const std::array<int, 3> seen = pixelAt(point.first, point.second);
            for (size_t plane = 0; plane < 3; ++plane) {
                if (std::abs(seen[plane] - fill[plane]) > kTolerance) return false;
            }
            return true;
        });
    }
};

// The machine's main display as the stream draws it, without the pointer.
sim::ScreenPicture pictureOf(const sim::SimState& state, PictureSize size) {
    return *sim::ScreenPicture::of(state, state.mainDisplay()->id, size.width, size.height, false);
}

// The window at `place` on the machine as it is now.
sim::SimState withWindowAt(sim::SimState state, uint32_t window, int place) {
    state.moveWindow(window, kPlaces[place]);
    return state;
}

// Whether some complete samples reach the sample path late.
enum class LateSamples { none, everyTenthComplete };

// One move as the viewer saw it; nothing in `decoded` when it was not seen in time.
struct Seen {
    int64_t asked = 0;
    std::optional<int64_t> decoded;
    int64_t presented = 0;
    bool unreadPictureBefore = false;
};

// Moves the window back and forth and watches the viewer's pictures, on a
// thread of its own, while the main thread runs the capture and the transport.
std::vector<Seen> moveAndWatch(const sim::SimulatedMac& mac, uint32_t window, const Probe (&probes)[2], ViewerChild& viewer,
                               int moves, const std::atomic<bool>& abandoned) {
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int64_t> phase(0, kFrameInterval.count());
    std::vector<Seen> seen;
    for (int move = 1; move <= moves && !abandoned && (move == 1 || seen.front().decoded); ++move) {
        const int place = move % 2;
        uint64_t examined = viewer.frameSequence().value_or(0);
        Seen result{monotonicNanoseconds()};
        mac.transact([&](sim::SimState& state) { state.moveWindow(window, kPlaces[place]); });
        const int64_t deadline = result.asked + std::chrono::nanoseconds(kSeenWithin).count();
        while (!result.decoded && monotonicNanoseconds() < deadline && !abandoned) {
            const auto sequence = viewer.frameSequence();
            if (!sequence || *sequence <= examined) {
                std::this_thread::sleep_for(kLook);
                continue;
            }
            const auto frame = viewer.frame();
            if (!frame || frame->sequence <= examined) continue;
            const bool skipped = frame->sequence > examined + 1;
            examined = frame->sequence;
            if (frame->decodedNanoseconds > result.asked && probes[place].shownIn(frame->picture)) {
                result.decoded = frame->decodedNanoseconds;
                result.presented = frame->presentationMicroseconds * 1000;
                result.unreadPictureBefore = skipped;
            }
        }
        seen.push_back(result);
        std::this_thread::sleep_for(kSettle + std::chrono::nanoseconds(phase(random)));
    }
    return seen;
}

// The capture of the main display into the transport, as a session runs it:
// the stream hands its samples to the capture controller on its video queue.
class SessionCapture {
public:
    SessionCapture(uint32_t display, PictureSize size, LateSamples late) : late_(late) {
        transport_.setEventHandler([](const nlohmann::json&) {});  // the viewer's own session events
        transport_.start(bench::samplePairing());
        transport_.openMediaFence();
        capture_.pipelineEvidence().reset(true);
        CaptureMediaOutputs::connect(capture_, transport_);
        capture_.resetFrameRates();
        platform::CaptureStreamConfiguration configuration;
        configuration.width = size.width;
        configuration.height = size.height;
        configuration.minimumFrameInterval = {1, 60};
        configuration.showsCursor = false;
        configuration.capturesAudio = false;
        stream_ = platform::ScreenCaptureStream::create(display, configuration, {});
        stream_->addStreamOutput(
            platform::CaptureOutputType::screen,
            [this](platform::ScreenCaptureStream& stream, const platform::CaptureSample& sample,
                   platform::CaptureOutputType type) {
                if (arrivesLate(sample)) std::this_thread::sleep_for(kLateBy);
                capture_.streamDidOutputForTesting(stream, sample, type);
            },
            capture_.sampleQueueForTesting(platform::CaptureOutputType::screen));
        capture_.streamSlotForTesting().install(stream_, capture_.generationForTesting(), configuration);
        stream_->startCapture({});
    }
    ~SessionCapture() {
        stream_->stopCapture({});
        capture_.sampleQueueForTesting(platform::CaptureOutputType::screen).drain();
        QCoreApplication::processEvents();
    }

    int64_t count(CapturePipelineEvidence::Event event) {
        const auto counters = capture_.pipelineEvidence().values();
        const auto found = counters.find(CapturePipelineEvidence::counterName(event));
        return found == counters.end() ? 0 : found->second;
    }

    // The sample path's counters, for a run that went wrong.
    std::string counters() {
        std::string text;
        for (const auto& [name, count] : capture_.pipelineEvidence().values()) text += " " + name + " " + std::to_string(count);
        return text;
    }

    // Complete samples handed to the sample path late so far.
    int64_t lateSamples() const { return lateSamples_; }

private:
    // On the video queue.
    bool arrivesLate(const platform::CaptureSample& sample) {
        if (late_ == LateSamples::none || CaptureSampleReading::status(sample) != platform::CaptureSample::complete) {
            return false;
        }
        if (++completeSamples_ % kLateEvery != 0) return false;
        ++lateSamples_;
        return true;
    }

    const LateSamples late_;
    int64_t completeSamples_ = 0;
    std::atomic<int64_t> lateSamples_ = 0;
    Transport transport_;
    CaptureController capture_;
    std::shared_ptr<platform::ScreenCaptureStream> stream_;
};

// The encoder alone on the two pictures, alternating `frames` times, one
// frame in flight: seconds from each submission to its access unit.
std::vector<double> encoderTimes(const platform::PixelBuffer (&pictures)[2], int frames) {
    std::mutex lock;
    std::condition_variable out;
    int64_t delivered = 0;
    std::chrono::steady_clock::time_point deliveredAt;
    VideoEncoder encoder;
    encoder.setOutput([&](std::vector<uint8_t>, int64_t) {
        std::lock_guard guard(lock);
        ++delivered;
        deliveredAt = std::chrono::steady_clock::now();
        out.notify_all();
    });
    std::vector<double> times;
    for (int64_t index = 0; index < frames; ++index) {
        platform::CaptureSample sample;
        sample.imageBuffer = pictures[index % 2];
        const auto frame = *CaptureSampleReading::frame(sample);
        const auto submitted = std::chrono::steady_clock::now();
        if (!encoder.encode(frame, MediaTime{index, 60})) throw std::runtime_error("the encoder refused a frame");
        std::unique_lock guard(lock);
        if (!out.wait_for(guard, kSeenWithin, [&] { return delivered > index; })) throw std::runtime_error("no access unit");
        times.push_back(std::chrono::duration<double>(deliveredAt - submitted).count());
    }
    return times;
}

void printPercentiles(const char* what, const std::vector<double>& seconds) {
    std::printf("  %-62s p50 %7.2f ms   p95 %7.2f ms   (%zu)\n", what, 1000 * bench::Spread::percentile(seconds, 0.5),
                1000 * bench::Spread::percentile(seconds, 0.95), seconds.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // `late` may stand alone, before or after the moves or `smoke`: read as
    // the moves, it would run the default measurement without its delays.
    std::vector<char*> arguments(argv, argv + argc);
    const auto lateWord =
        std::find_if(arguments.begin() + 1, arguments.end(), [](const char* word) { return std::string_view(word) == "late"; });
    const LateSamples late = lateWord == arguments.end() ? LateSamples::none : LateSamples::everyTenthComplete;
    if (lateWord != arguments.end()) arguments.erase(lateWord);
    const auto run = bench::RunArguments::parse(static_cast<int>(arguments.size()), arguments.data(), kMinimumMoves);
    const int moves = run.workload(std::max(kMinimumMoves, run.rounds()), kSmokeMoves);
    const PictureSize size = run.workload(kMeasuredSize, kSmokeSize);
    auto& application = bench::application("SessionLatencyBench");
    const auto bundle = bench::helperDoubleBundle(VANTORO_HELPER_DOUBLE);
    // The double relays to the viewer, which listens beside it.
    const auto helper = bundle / Transport::helperPath;
    std::ofstream(helper.string() + ".script") << "relay\n";
    auto relay = helper;
    relay += ".relay";
    const auto home = bundle.parent_path();
    setenv("VANTORO_SIM_STATE", (home / "simulated-mac").c_str(), 1);
    const auto mac = sim::SimulatedMac::open();
    const uint32_t window = prepareMac(mac);
    const sim::SimState start = mac.read();
    const sim::SimState states[2] = {start, withWindowAt(start, window, 1)};
    const Probe probes[2] = {Probe::at(pictureOf(states[0], size)), Probe::at(pictureOf(states[1], size))};
    // Each place's probe must miss the window at the other place, or a move could pass unseen.
    const platform::PixelBuffer pictures[2] = {pictureOf(states[0], size).render(), pictureOf(states[1], size).render()};
    for (int place = 0; place < 2; ++place) {
        if (!probes[place].shownIn(pictures[place]) || probes[place].shownIn(pictures[1 - place])) {
            throw std::runtime_error("the two places' samples do not tell them apart");
        }
    }

    std::printf(
        "== %d window moves between two places on a %dx%d capture at a real 60 frames a second "
        "(system clock), pixels within %d levels, %s%s ==\n",
        moves, size.width, size.height, kTolerance, run.workload(std::string("one run"), run.roundsText()).c_str(),
        late == LateSamples::none ? "" : ", every tenth complete sample late");
    ViewerChild viewer(VANTORO_SESSION_VIEWER, VANTORO_SIM_TOOL, relay, home);
    const auto deadline = std::chrono::steady_clock::now() + kSeenWithin;
    while (!std::filesystem::exists(relay) && !viewer.finished() && std::chrono::steady_clock::now() < deadline) {
        application.processEvents(QEventLoop::AllEvents, 10);
    }
    if (!std::filesystem::exists(relay)) throw std::runtime_error("the viewer does not listen: " + viewer.said());

    std::vector<Seen> seen;
    int64_t ticks = 0, lateSamples = 0, staleSamples = 0;
    double streamSeconds = 0;
    {
        SessionCapture capture(states[0].mainDisplay()->id, size, late);
        std::atomic<bool> abandoned = false;
        const int64_t ticksBefore = capture.count(CapturePipelineEvidence::Event::samples);
        const auto begin = std::chrono::steady_clock::now();
        std::thread watcher([&] {
            seen = moveAndWatch(mac, window, probes, viewer, 1 + moves, abandoned);
            QMetaObject::invokeMethod(
                &application, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        });
        application.exec();
        abandoned = true;
        watcher.join();
        streamSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        ticks = capture.count(CapturePipelineEvidence::Event::samples) - ticksBefore;
        lateSamples = capture.lateSamples();
        staleSamples = capture.count(CapturePipelineEvidence::Event::stale);
        // The first move only starts the stream: the encoder builds its
        // session and sends a key frame.
        if (seen.empty() || !seen.front().decoded) {
            throw std::runtime_error("the viewer never showed the first move; the sample path counted" + capture.counters() +
                                     "\n" + viewer.said());
        }
        seen.erase(seen.begin());
    }

    std::vector<double> waits, beforeTick, afterTick;
    int unseen = 0, unread = 0;
    for (const auto& move : seen) {
        if (!move.decoded) {
            ++unseen;
            continue;
        }
        unread += move.unreadPictureBefore ? 1 : 0;
        waits.push_back(double(*move.decoded - move.asked) / 1e9);
        beforeTick.push_back(double(move.presented - move.asked) / 1e9);
        afterTick.push_back(double(*move.decoded - move.presented) / 1e9);
    }
    std::printf(
        "  the stream handed over %lld samples in %.1f s (%.1f a second); %lld complete ones %lld ms late, %lld counted stale\n",
        static_cast<long long>(ticks), streamSeconds, double(ticks) / streamSeconds, static_cast<long long>(lateSamples),
        static_cast<long long>(kLateBy.count()), static_cast<long long>(staleSamples));
    if (waits.empty()) throw std::runtime_error("no move was seen");
    printPercentiles("window move asked -> viewer decoded it", waits);
    printPercentiles("  of which: asked -> tick of the picture that showed it", beforeTick);
    printPercentiles("  of which: that tick -> viewer decoded the picture", afterTick);
    printPercentiles("encoder alone, same pictures alternating (submit -> unit)", encoderTimes(pictures, moves));
    std::printf("  %d of %zu moves not seen within %lld s; %d seen in a picture read after one this program did not read\n",
                unseen, seen.size(), static_cast<long long>(kSeenWithin.count()), unread);
    return 0;
}
