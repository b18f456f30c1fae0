#include "native/App/cli/CaptureProbeMode.h"

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "native/App/capture/CaptureController.h"
#include "native/App/cli/ExitStatus.h"
#include "native/App/cli/ModeHost.h"
#include "native/App/cli/SingleInstance.h"
#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "native/App/diagnostics/NativeFullscreenCompositionProbe.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/LocalOwnedFullscreenProbe.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "platform/files/FileDescriptor.h"
#include "platform/mac/SystemVersion.h"
#include "platform/tasks/Clock.h"
#include "platform/types/ExceptionDescription.h"

namespace vantoro::cli::CaptureProbeMode {
namespace {

constexpr const char* kRouteOption = "--probe-native-display-route";
constexpr const char* kCaptureFileOption = "--capture-file";
constexpr const char* kMatchedFramesOption = "--matched-frames-dir";
constexpr const char* kCompositionOption = "--probe-capcut-composition";
constexpr const char* kHeldText =
    "Native fullscreen cleanup is held. Capture is stopped; this local probe remains open to retain unresolved cleanup "
    "state. Do not restart or terminate it before local review.";

// What the encoder's output thread shares with the probe's task.
struct EncodedSink {
    std::mutex lock;
    int64_t units = 0;
    int64_t bytes = 0;
    platform::FileDescriptor captureFile;
    std::shared_ptr<MatchedCaptureProbe> recorder;

    // One access unit as the encoder emitted it: counted, appended to the
    // capture file (a write error is ignored), then offered to the recorder.
    void take(const std::vector<uint8_t>& unit, int64_t microseconds) {
        {
            std::lock_guard guard(lock);
            ++units;
            bytes += int64_t(unit.size());
            if (captureFile) (void)captureFile.writeAll({std::span<const uint8_t>(unit)});
        }
        if (recorder) recorder->encoded(unit, microseconds);
    }
};

// The probe's variant, fixed by the start-up checks.
struct ProbeShape {
    bool routeProbe = false;
    bool nativeMode = false;
    bool retinaPhone = false;
    bool physical = false;
    bool holdTwelveSeconds = false;
    bool composition = false;
};

int refuseWith(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return refused;
}

int failWith(const char* message) {
    std::printf("%s\n", message);
    return failed;
}

// The composition diagnostic only for the pinned source on a Mac that has
// the one-shot screenshots; nothing has been captured or changed yet.
std::optional<int> compositionRefusal(const ArgumentVector& arguments) {
    if (!platform::SystemVersion::atLeast({14, 2, 0})) {
        return refuseWith("The local composition diagnostic requires macOS14.2 or later. No capture started.");
    }
    try {
        const auto target = LocalOwnedFullscreenProbe::parse(arguments.all());
        if (!target) throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
        NativeFullscreenCompositionProbe::admitted(arguments.all(), target->window.pid, target->window.id,
                                                   target->window.processEpoch);
    } catch (const std::exception&) {
        return refuseWith("Composition diagnostic requires the exact existing local bound CapCut source. No capture started.");
    }
    return std::nullopt;
}

std::optional<int> startupRefusal(const ArgumentVector& arguments, const ProbeShape& shape) {
    if (arguments.anywhere(kCompositionOption)) {
        if (const auto refusal = compositionRefusal(arguments)) return refusal;
    }
    if (shape.routeProbe && (arguments.anywhere(kCaptureFileOption) || arguments.anywhere(kMatchedFramesOption))) {
        return refuseWith("The display route probe does not create capture evidence.");
    }
    if (!shape.nativeMode) return std::nullopt;
    if (!SingleInstance::runningInstanceAlone()) return refuseWith("Quit Vantoro before the explicit native capture probe.");
    if (!shape.retinaPhone || shape.physical) {
        return refuseWith("Native capture qualification requires the mirrored --retina-phone path.");
    }
    return std::nullopt;
}

// The probe's evidence: the new capture file, then the matched frames'
// folder, each only after the one before it was made.
std::optional<int> prepareEvidence(const ArgumentVector& arguments, EncodedSink& sink, CaptureController& capture) {
    if (const auto path = arguments.valueAfter(kCaptureFileOption)) {
        sink.captureFile = platform::FileDescriptor(::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!sink.captureFile) return failWith("Capture evidence path already exists or cannot be created.");
    }
    if (!arguments.anywhere(kMatchedFramesOption)) return std::nullopt;
    const auto directory = arguments.valueAfter(kMatchedFramesOption);
    if (!sink.captureFile || !directory) return failWith("Matched frames require --capture-file and a fresh directory.");
    try {
        sink.recorder = std::make_shared<MatchedCaptureProbe>(*directory);
    } catch (const std::exception&) {
        return failWith("Matched frame evidence directory could not be created.");
    }
    capture.setMatchedProbe(sink.recorder);
    return std::nullopt;
}

nlohmann::json displayRequest(const ProbeShape& shape) {
    return {{"virtual", !shape.physical},
            {"width", shape.retinaPhone ? 1260 : 786},
            {"height", shape.retinaPhone ? 2268 : 1610},
            {"scale", 2}};
}

void printLine(const nlohmann::json& line) { std::printf("%s\n", line.dump().c_str()); }

std::string messageOf(const std::exception_ptr& error) { return platform::exceptionDescription(error, "Unknown error."); }

QCoro::Task<void> stopCapture(CaptureController& capture) {
    auto stopping = capture.stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external);
    co_await std::move(stopping);
}

void printReadyLines(CaptureController& capture) {
    const auto& geometry = capture.geometry();
    printLine({{"pixelWidth", geometry.encoded().width},
               {"pixelHeight", geometry.encoded().height},
               {"scale", geometry.desktopScale()},
               {"arranged", capture.windows().arranged()},
               {"pages", capture.workspaceCount()},
               {"limited", capture.windows().limited()},
               {"nativeSpacesMode", capture.nativeSpacesMode()},
               {"desktopEvidence", capture.nativeDesktopProbeEvidence()}});
    std::printf("LOCAL_CAPTURE_READY\n");
}

// The mirror route the start read back; a readback that is not a JSON
// object is no evidence.
nlohmann::json recordedRoute(const std::optional<std::string>& readback) {
    if (readback) {
        nlohmann::json route = nlohmann::json::parse(*readback);
        if (route.is_object()) return route;
    }
    throw MacError::message("Display route evidence was not recorded.");
}

// The route probe's start made no stream: the readback, the stop and the
// result line; a throw goes to the failure path.
QCoro::Task<int> runRouteProbe(CaptureController& capture, const std::optional<std::string>& readback) {
    const nlohmann::json route = recordedRoute(readback);
    auto stopping = stopCapture(capture);
    co_await std::move(stopping);
    if (const auto held = capture.stopCoordinator().failure()) std::rethrow_exception(held);
    printLine({{"nativeDisplayRouteProbe", true},
               {"captureStarted", false},
               {"arrangementDispatched", false},
               {"guiStopInvoked", false},
               {"cleanupPath", "CaptureController.stop"},
               {"route", route}});
    co_return done;
}

// The capture, its hold, its stop and the counters; a throw goes to the
// failure path.
QCoro::Task<int> runCapture(CaptureController& capture, EncodedSink& sink, const ProbeShape& shape) {
    if (sink.recorder) sink.recorder->context(capture.matchedProbeHostContext(), std::nullopt);
    if (shape.composition) {
        auto diagnosing = capture.captureLocalCapcutCompositionDiagnostic();
        co_await std::move(diagnosing);
    }
    printReadyLines(capture);
    const auto hold = std::chrono::seconds(shape.holdTwelveSeconds ? 12 : 4);
    auto holding = platform::Clock::current().pause(hold);
    co_await std::move(holding);
    auto stopping = stopCapture(capture);
    co_await std::move(stopping);
    if (sink.recorder) sink.recorder->finish();
    int64_t units = 0, bytes = 0;
    {
        std::lock_guard guard(sink.lock);
        sink.captureFile.reset();
        units = sink.units;
        bytes = sink.bytes;
    }
    if (const auto held = capture.stopCoordinator().failure()) std::rethrow_exception(held);
    if (shape.nativeMode) {
        printLine({{"captureStopPath", "CaptureController.stop"},
                   {"desktopEvidence", capture.nativeDesktopProbeEvidence()},
                   {"guiStopInvoked", false},
                   {"nativeCaptureProbe", true}});
    }
    std::printf("{\"capturedH264Frames\":%lld,\"encodedBytes\":%lld}\n", static_cast<long long>(units),
                static_cast<long long>(bytes));
    co_return units == 0 ? failed : done;
}

// Any error of the task: the stop (unless one already failed), the
// recorder's summary, the failure lines; the process stays open while the
// private display is still held, so that its cleanup state survives.
QCoro::Task<int> failurePath(CaptureController& capture, EncodedSink& sink, const ProbeShape& shape,
                             const std::exception_ptr& error) {
    if (!capture.stopCoordinator().failure()) {
        auto stopping = stopCapture(capture);
        co_await std::move(stopping);
    }
    if (sink.recorder) {
        try {
            sink.recorder->finish();
        } catch (const std::exception&) {
            // The summary is evidence only; the failure below is what counts.
        }
    }
    if (shape.nativeMode) {
        printLine({{"desktopEvidence", capture.nativeDesktopProbeEvidence()},
                   {"guiStopInvoked", false},
                   {"held", true},
                   {"nativeCaptureProbe", true}});
    }
    std::printf("%s\n", messageOf(error).c_str());
    if (const auto held = capture.stopCoordinator().failure()) {
        std::printf("Capture STOP failure: %s\n", messageOf(held).c_str());
    }
    if (!capture.virtualAdapter()) co_return failed;
    std::printf("%s\n", kHeldText);
    std::fflush(stdout);
    std::fflush(stderr);
    // Never ends by itself: the loop keeps running, and with it the held
    // cleanup state, until an operator ends the process.
    for (;;) {
        auto waiting = platform::Clock::current().pause(std::chrono::hours(24));
        co_await std::move(waiting);
    }
}

QCoro::Task<int> runProbe(const ArgumentVector& arguments, const ProbeShape& shape) {
    // The sink outlives the controller, whose encoder writes into it.
    EncodedSink sink;
    CaptureController capture;
    capture.setProcessArguments(arguments.all());
    if (const auto status = prepareEvidence(arguments, sink, capture)) co_return *status;
    capture.encoder().setOutput([&sink](std::vector<uint8_t> unit, int64_t microseconds) { sink.take(unit, microseconds); });
    std::exception_ptr error;
    try {
        capture.localOwnedFullscreenProbe = LocalOwnedFullscreenProbe::parse(arguments.all());
        capture.setNativeSpacesMode(shape.nativeMode);
        if (shape.routeProbe) {
            auto probing = capture.probeNativeRoute(displayRequest(shape));
            const auto readback = co_await std::move(probing);
            auto routing = runRouteProbe(capture, readback);
            co_return co_await std::move(routing);
        }
        auto starting = capture.start(displayRequest(shape), {}, {}, std::nullopt, true);
        co_await std::move(starting);
        auto running = runCapture(capture, sink, shape);
        co_return co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    auto failing = failurePath(capture, sink, shape, error);
    co_return co_await std::move(failing);
}

}  // namespace

int run(ModeContext& context) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return ModeHost::prohibitedApplication(context.argc, context.argv, [&context]() -> QCoro::Task<int> {
        const auto& arguments = context.arguments;
        ProbeShape shape;
        shape.routeProbe = arguments.anywhere(kRouteOption);
        shape.nativeMode = shape.routeProbe || arguments.anywhere("--native-spaces");
        shape.retinaPhone = arguments.anywhere("--retina-phone");
        shape.physical = arguments.anywhere("--physical");
        shape.holdTwelveSeconds = arguments.anywhere("--probe-hold-12s");
        shape.composition = arguments.anywhere(kCompositionOption);
        if (const auto refusal = startupRefusal(arguments, shape)) co_return *refusal;
        auto probing = runProbe(arguments, shape);
        co_return co_await std::move(probing);
    });
}

}  // namespace vantoro::cli::CaptureProbeMode
