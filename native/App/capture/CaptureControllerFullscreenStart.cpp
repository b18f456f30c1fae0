// A capture start whose source is an app in native full screen: the source
// and its original state recorded before any display effect, then, once the
// private display carries the pair's Spaces, its Space made current there
// under the navigation journal (stage 6) and the canvas grown until the
// source lies inside it (stage 7), each growth adapting the display again and
// navigating once more. Every give-up leaves a numeric event and one line on
// standard error naming the source and the input epochs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "native/App/canvas/DesktopAdaptation.h"
#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/fullscreen/CaptureFullscreenStart.h"
#include "native/App/capture/startup/NativeFullscreenReadiness.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenAdaptationPreparation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Failure = NativeFullscreenSourceFailure;
constexpr int64_t kEventStage = 11;
constexpr std::chrono::milliseconds kFitPause{100};
constexpr std::chrono::milliseconds kRetryPause{300};
constexpr int kObservationRetries = 10;
constexpr uint8_t kLastAdaptationOrdinal = 2;
constexpr const char* kOutsideRestoreLimits =
    "The original fullscreen display geometry is outside the owned restore limits. Remote video has not started.";

// The restore limits of the owned display: a viewport it can give back.
bool restorable(const Rect& viewport) {
    const double larger = std::max(viewport.width, viewport.height);
    const double smaller = std::min(viewport.width, viewport.height);
    return viewport.width >= 640 && viewport.height >= 360 && larger <= 3840 && smaller <= 2160 &&
           viewport.width == std::floor(viewport.width) && viewport.height == std::floor(viewport.height);
}

// The readiness read compares proofs for equality; two proofs of a source
// that did not change are "the same readiness", which tolerates windows
// coming and going elsewhere.
struct StartProof {
    NativeFullscreenReadinessProof proof;
    bool operator==(const StartProof& other) const { return NativeFullscreenReadinessProof::sameReadiness(proof, other.proof); }
};

template <typename Probe>
bool succeeds(const Probe& probe) {
    try {
        return probe();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool CaptureController::fullscreenStartValid(const CaptureStartRun& run) const {
    return generation_ == run.generation && run.stillValid() && windows_.interactionRevision() == run.inputEpoch;
}

std::optional<NativeFullscreenSource> CaptureController::firstFullscreenReading(CaptureStartRun& run) {
    auto source = NativeFullscreenCaptureSource::captureBeforeAdapt(run.captured);
    if (source) run.startupPresentation = NativeFullscreenCaptureSource::startupPresentation(*source, run.captured);
    return source;
}

void CaptureController::recordFullscreenSource(CaptureStartRun& run, uint32_t examined) {
    const NativeFullscreenSource& source = *run.fullscreenSource;
    if (!fullscreenSource_.original()) {
        const auto observed = NativeFullscreenCaptureSource::observeBeforeAdapt(source, examined);
        if (!NativeFullscreenCanvasPolicy::fullyVisible(observed) || !restorable(observed.viewport)) {
            throw MacError::message(kOutsideRestoreLimits);
        }
        const auto mode = platform::DisplayServices::currentMode(examined);
        if (!mode) throw Failure(Failure::Case::unavailable);
        NativeFullscreenOriginalState original;
        original.source = source;
        original.frame = observed.frame;
        original.viewport = observed.viewport;
        original.mode =
            NativeFullscreenOriginalMode{mode->pointWidth, mode->pointHeight, mode->pixelWidth, mode->pixelHeight, mode->modeID};
        fullscreenSource_.recordOriginal(original);
    }
    run.adapter->protectNativeFullscreenOwnership();
    const uint32_t physical = run.adapter->physicalDisplayID() != 0 ? run.adapter->physicalDisplayID() : run.captured;
    auto preparation =
        NativeFullscreenAdaptationPreparation::capture(source, physical, examined, static_cast<uint64_t>(run.generation), 0,
                                                       run.inputEpoch, [this, &run] { return fullscreenStartValid(run); });
    fullscreenSource_.prepareAdaptation(OwnedFullscreenAdaptation(std::move(preparation), run.adapter));
}

QCoro::Task<NativeFullscreenNavigationToken> CaptureController::navigateToFullscreenStartSource(CaptureStartRun& run,
                                                                                                uint8_t ordinal) {
    const auto session = managedNativeSession(run.managed);
    const int64_t generation = run.generation;
    const auto authority = [this, &run, generation] {
        const uint64_t now = windows_.interactionRevision();
        return Authority{static_cast<uint64_t>(generation), now, fullscreenStartValid(run)};
    };
    const auto diagnose = [this](NativeFullscreenPreservationPhase phase) {
        startEvidence_.recordPreservePhase(static_cast<int64_t>(phase) + 1);
    };
    auto preserving = session->preserveFullscreenSource(*run.fullscreenSource, run.adapter->physicalDisplayID(),
                                                        run.adapter->displayID(), run.captured, ordinal, authority, diagnose);
    const NativeFullscreenNavigationToken token = co_await std::move(preserving);
    fullscreenSource_.confirmNavigation(token);
    co_return token;
}

QCoro::Task<void> CaptureController::preserveFullscreenStartSource(CaptureStartRun& run) {
    setStartFailureStage(6);
    std::exception_ptr failed;
    try {
        auto navigating = navigateToFullscreenStartSource(run, 0);
        co_await std::move(navigating);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed) co_return;
    retainPrimaryFailure(failed, FailureOrigin::start);
    const NativeFullscreenSource& source = *run.fullscreenSource;
    std::fprintf(stderr,
                 "Fullscreen start failed at source-navigation; source=%u, pid=%d, space=%llu, expectedInput=%llu, "
                 "currentInput=%llu, generation=%lld.\n",
                 source.window.id, source.window.pid, static_cast<unsigned long long>(source.space),
                 static_cast<unsigned long long>(run.inputEpoch), static_cast<unsigned long long>(windows_.interactionRevision()),
                 static_cast<long long>(run.generation));
    std::rethrow_exception(failed);
}

void CaptureController::reportFullscreenStartFailure(const CaptureStartRun& run, const char* step, bool withDisplays) const {
    const NativeFullscreenSource& source = *run.fullscreenSource;
    const auto expected = static_cast<unsigned long long>(run.inputEpoch);
    const auto current = static_cast<unsigned long long>(windows_.interactionRevision());
    if (!withDisplays) {
        std::fprintf(stderr, "Fullscreen start failed at %s; physical=%u, virtual=%u, expectedInput=%llu, currentInput=%llu.\n",
                     step, run.adapter->physicalDisplayID(), run.adapter->displayID(), expected, current);
        return;
    }
    std::fprintf(stderr,
                 "Fullscreen start failed at %s; source=%u, pid=%d, space=%llu, physical=%u, virtual=%u, managed=%u, "
                 "expectedInput=%llu, currentInput=%llu.\n",
                 step, source.window.id, source.window.pid, static_cast<unsigned long long>(source.space),
                 run.adapter->physicalDisplayID(), run.adapter->displayID(), run.managed, expected, current);
}

NativeFullscreenReadinessProof CaptureController::fullscreenStartProof(
    const CaptureStartRun& run, const std::optional<NativeFullscreenStartupPresentation>& presentation) {
    if (!run.adapter->nativeFullscreenOwnedPreimageMatches()) {
        noteDiagnosticEvent(kEventStage, 0, 0, 7002);
        reportFullscreenStartFailure(run, "readiness-owned-display-proof", false);
        FullscreenReadValues::changed();
    }
    return NativeFullscreenCaptureSource::startupReadinessProof(
        *run.fullscreenSource, {run.adapter->physicalDisplayID(), run.adapter->displayID(), run.captured, run.managed},
        presentation);
}

QCoro::Task<NativeFullscreenObservation> CaptureController::observeFullscreenStartSource(CaptureStartRun& run,
                                                                                         CaptureFullscreenStart& fullscreen) {
    const NativeFullscreenSource source = *run.fullscreenSource;
    const NativeFullscreenCaptureSource::AdaptedDisplays displays{run.adapter->physicalDisplayID(), run.adapter->displayID(),
                                                                  run.captured, run.managed};
    for (;;) {
        int64_t phase = 1;
        std::exception_ptr failed;
        bool retry = false;
        try {
            const auto presentation = NativeFullscreenCaptureSource::startupPresentation(source, run.managed);
            phase = 2;
            NativeFullscreenReadiness::Callbacks<StartProof> callbacks;
            callbacks.valid = [this, &run] { return fullscreenStartValid(run); };
            callbacks.proof = [this, &run, presentation] { return StartProof{fullscreenStartProof(run, presentation)}; };
            callbacks.observe = [source, displays] { return NativeFullscreenCaptureSource::observeStartup(source, displays); };
            callbacks.pause = []() -> QCoro::Task<void> {
                auto pausing = platform::Clock::current().pause(kFitPause);
                co_await std::move(pausing);
            };
            auto reading = NativeFullscreenReadiness::read(std::move(callbacks));
            const NativeFullscreenObservation observation = co_await std::move(reading);
            co_return observation;
        } catch (const Failure& failure) {
            failed = std::current_exception();
            // An app kept in front may have shown its own desktop for a moment:
            // bring the source back and look again, unless the user took over.
            retry = failure.value() == Failure::Case::changed && fullscreen.observationRetries < kObservationRetries &&
                    windows_.interactionRevision() == run.inputEpoch;
        } catch (...) {
            failed = std::current_exception();
        }
        if (retry) {
            fullscreen.observationRetries += 1;
            reclaimFromCompatibilityApp(source.window.pid);
            auto pausing = platform::Clock::current().pause(kRetryPause);
            co_await std::move(pausing);
            continue;
        }
        noteDiagnosticEvent(kEventStage, 0, phase, 7001);
        int64_t flags = 0;
        if (VTCurrentSpace(run.managed) == source.space) flags |= 1;
        if (succeeds([&] { return NativeFullscreenCaptureSource::startupNumericMatches(source, run.managed, std::nullopt); })) {
            flags |= 2;
        }
        if (succeeds(
                [&] { return (NativeFullscreenCaptureSource::startupReadinessProof(source, displays, std::nullopt), true); })) {
            flags |= 4;
        }
        if (succeeds([&] { return NativeFullscreenCaptureSource::startupPresentation(source, run.managed).has_value(); })) {
            flags |= 8;
        }
        if (succeeds([&] { return (NativeFullscreenCaptureSource::observeStartup(source, displays), true); })) flags |= 16;
        noteDiagnosticEvent(kEventStage, 0, flags, 7009);
        reportFullscreenStartFailure(run, "canvas-source-readiness", true);
        std::rethrow_exception(failed);
    }
}

QCoro::Task<int64_t> CaptureController::adaptForFullscreenStartSource(CaptureStartRun& run, CaptureFullscreenStart& fullscreen,
                                                                      int64_t width, int64_t height, int64_t scale) {
    if (fullscreen.adaptationOrdinal > kLastAdaptationOrdinal) {
        noteDiagnosticEvent(kEventStage, 0, 0, 7003);
        FullscreenReadValues::changed();
    }
    // A fullscreen-source failure of each step is noted with its code and thrown again.
    int64_t code = 7004;
    try {
        auto preparation = NativeFullscreenAdaptationPreparation::capture(
            *run.fullscreenSource, run.adapter->physicalDisplayID(), run.managed, static_cast<uint64_t>(run.generation),
            static_cast<uint8_t>(fullscreen.adaptationOrdinal + 1), run.inputEpoch,
            [this, &run] { return fullscreenStartValid(run); });
        fullscreenSource_.prepareAdaptation(OwnedFullscreenAdaptation(std::move(preparation), run.adapter));
        code = 7007;
        // The first adaptation gives way to any local input with the route in
        // effect. A growth of the canvas runs under the start's own test:
        // input seen before a check cancels it, and only input arriving while
        // the display is read takes the route and still navigates.
        auto hooks = ownedAdaptationHooks(run);
        hooks.stillValid = [this, &run] { return fullscreenStartValid(run); };
        auto adapting = DesktopAdaptation::adaptDesktop(*run.adapter, static_cast<uint64_t>(width), static_cast<uint64_t>(height),
                                                        static_cast<int>(scale), std::move(hooks),
                                                        DesktopAdaptation::Ownership::protectedFullscreenSource);
        const int used = co_await std::move(adapting);
        fullscreen.adaptationOrdinal += 1;
        code = 7008;
        auto navigating = navigateToFullscreenStartSource(run, fullscreen.adaptationOrdinal);
        co_await std::move(navigating);
        co_return used;
    } catch (const Failure&) {
        noteDiagnosticEvent(kEventStage, 0, fullscreen.adaptationOrdinal, code);
        throw;
    }
}

QCoro::Task<void> CaptureController::fitFullscreenStartSource(CaptureStartRun& run, CaptureFullscreenStart& fullscreen) {
    setStartFailureStage(7);
    const NativeFullscreenSource source = *run.fullscreenSource;
    auto fitting = NativeFullscreenCanvasPolicy::fit(
        source, run.canvas.width, run.canvas.height, geometry_.desktopScale(), fullscreen.fitStart,
        [this, &run] { return fullscreenStartValid(run); },
        [this, &run, &fullscreen] { return observeFullscreenStartSource(run, fullscreen); },
        [this, &run, &fullscreen](int64_t width, int64_t height, int64_t scale) {
            return adaptForFullscreenStartSource(run, fullscreen, width, height, scale);
        },
        []() -> QCoro::Task<void> {
            auto pausing = platform::Clock::current().pause(kFitPause);
            co_await std::move(pausing);
        });
    const NativeFullscreenCanvas canvas = co_await std::move(fitting);
    geometry_.captureAtScale(canvas.scale);
    if (!run.adapter->nativeFullscreenOwnedPreimageMatches()) {
        noteDiagnosticEvent(kEventStage, 0, 0, 7005);
        FullscreenReadValues::changed();
    }
    if (localOwnedFullscreenProbe) {
        localOwnedFullscreenProbe->requireExact(source.window);
        try {
            NativeFullscreenCaptureSource::observeStartup(
                source, {run.adapter->physicalDisplayID(), run.adapter->displayID(), run.captured, run.managed});
        } catch (const std::exception&) {
            reportFullscreenStartFailure(run, "bound-probe-final-source-observation", true);
            throw;
        }
    } else if (automaticNativeArrangement_) {
        auto distributing = distributeNativeSpaces(run.managed, run.inputEpoch, run.stillValid);
        co_await std::move(distributing);
    }
    // The hand-over: the source's presentation as readiness will see it.
    try {
        run.startupPresentation = NativeFullscreenCaptureSource::startupPresentation(source, run.captured);
    } catch (const std::exception&) {
        noteDiagnosticEvent(kEventStage, 0, 0, 7006);
        throw;
    }
}

}  // namespace vantoro
