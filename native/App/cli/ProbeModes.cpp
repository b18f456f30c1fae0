#include "native/App/cli/ProbeModes.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "native/App/capture/CaptureController.h"
#include "native/App/cli/ArgumentShapes.h"
#include "native/App/cli/DesktopFitProbe.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/ModeHost.h"
#include "native/App/cli/SingleInstance.h"
#include "native/App/desktopfit/NativeDesktopFitCheckpoint.h"
#include "native/App/media/AudioEncoder.h"
#include "native/App/media/VideoEncoder.h"

namespace vantoro::cli::ProbeModes {
namespace {

constexpr const char* kDesktopFit = "--probe-native-desktop-fit";

struct QualificationVariant {
    enum class Mode { preview, censusPreview, qualifiedRun };
    const char* option;
    size_t count;
    Mode mode;
};

// In their order of precedence when several are given.
const QualificationVariant kVariants[] = {{"--desktop-preview-only", 4, QualificationVariant::Mode::preview},
                                          {"--desktop-census-preview", 4, QualificationVariant::Mode::censusPreview},
                                          {"--desktop-qualified-checkpoint", 5, QualificationVariant::Mode::qualifiedRun}};

const QualificationVariant* qualificationVariant(const ArgumentVector& arguments) {
    for (const auto& variant : kVariants) {
        if (arguments.anywhere(variant.option)) return &variant;
    }
    return nullptr;
}

bool qualificationArgumentsHold(const QualificationVariant& variant, const ArgumentVector& arguments) {
    return arguments.count() == variant.count && arguments.at(1) == kDesktopFit && arguments.at(2) == variant.option &&
           ArgumentShapes::isAbsolutePath(arguments.at(3));
}

// One mode of the desktop fit checkpoint on a controller of its own; a
// failure or hold is reported with its reason.
QCoro::Task<int> runQualificationVariant(const QualificationVariant& variant, const ArgumentVector& arguments) {
    CaptureController capture;
    capture.setProcessArguments(arguments.all());
    const std::filesystem::path evidence(arguments.at(3));
    std::exception_ptr failure;
    try {
        if (variant.mode == QualificationVariant::Mode::preview) {
            NativeDesktopFitCheckpoint::preview(evidence);
        } else if (variant.mode == QualificationVariant::Mode::censusPreview) {
            auto census = NativeDesktopFitCheckpoint::censusPreview(evidence, capture);
            co_await std::move(census);
        } else {
            auto qualified = NativeDesktopFitCheckpoint::run(evidence, arguments.at(4), capture);
            co_await std::move(qualified);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return done;
    std::fprintf(stderr, "%s%s\n", NativeDesktopFitCheckpoint::kHeldPrefix,
                 NativeDesktopFitCheckpoint::describe(failure).c_str());
    co_return failed;
}

int refuseWith(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return refused;
}

// The BGRA picture of every byte 100 as the encoder takes it: a mid grey,
// video-range luma 102 and neutral chroma.
NV12Frame greyFrame() {
    constexpr int32_t width = 1280, height = 720;
    return NV12Frame::packed(width, height, std::vector<uint8_t>(width * height, 102),
                             std::vector<uint8_t>(width * height / 2, 128));
}

// A count of encoded units the probe waits for.
struct Arrivals {
    std::mutex lock;
    std::condition_variable arrived;
    int count = 0;
};

int probeVideo() {
    Arrivals arrivals;
    VideoEncoder encoder;
    encoder.setOutput([&arrivals](std::vector<uint8_t> unit, int64_t) {
        std::printf("{\"hardwareH264Bytes\":%zu}\n", unit.size());
        std::fflush(stdout);
        std::lock_guard guard(arrivals.lock);
        ++arrivals.count;
        arrivals.arrived.notify_one();
    });
    try {
        encoder.encode(greyFrame(), MediaTime{0, 60});
    } catch (const std::exception& error) {
        std::printf("%s\n", error.what());
        return failed;
    }
    std::unique_lock wait(arrivals.lock);
    const bool arrived = arrivals.arrived.wait_for(wait, std::chrono::seconds(5), [&] { return arrivals.count > 0; });
    wait.unlock();
    encoder.stop();
    return arrived ? done : failed;
}

int probeAudio() {
    size_t lastPacket = 0;
    AudioEncoder encoder;
    encoder.setOutput([&lastPacket](std::vector<uint8_t> packet) { lastPacket = packet.size(); });
    encoder.samples(std::vector<float>(1920, 0.0f));
    std::printf("{\"opusBytes\":%zu}\n", lastPacket);
    return lastPacket < 1 ? failed : done;
}

}  // namespace

int runDesktopFit(ModeContext& context) {
    const double deadline = platform::Clock::current().uptimeSeconds() + DesktopFitProbe::kDeadlineSeconds;
    return ModeHost::prohibitedApplication(context.argc, context.argv, [&context, deadline]() -> QCoro::Task<int> {
        const auto& arguments = context.arguments;
        if (const auto* variant = qualificationVariant(arguments)) {
            if (!qualificationArgumentsHold(*variant, arguments)) co_return refused;
            if (!SingleInstance::runningInstanceAlone()) {
                co_return refuseWith("Quit the other Vantoro instance before desktop qualification.");
            }
            auto checkpoint = runQualificationVariant(*variant, arguments);
            co_return co_await std::move(checkpoint);
        }
        CaptureController capture;
        capture.setProcessArguments(arguments.all());
        DesktopFitProbe probe(DesktopFitProbe::Stages::of(capture), deadline, stdout, stderr);
        auto fit = probe.run();
        co_return co_await std::move(fit);
    });
}

int runCodecProbe() {
    const int video = probeVideo();
    if (video != done) return video;
    return probeAudio();
}

}  // namespace vantoro::cli::ProbeModes
