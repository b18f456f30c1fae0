// The capture start's entry and preconditions: the stop of the previous
// capture, the refusals, the generation, the routing of failures, the local
// input watch, the screen-recording permission, the audio guard, the canvas
// request and the choice of road before readiness.
#include "native/App/canvas/DesktopRoute.h"
#include "native/App/canvas/NativeFullscreenInitialCanvasPlan.h"
#include "native/App/capture/CaptureController.h"
#include "native/App/capture/input/LocalInputYield.h"
#include "native/App/capture/start/CaptureStartTexts.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/capcut/CapCutRefreshJournal.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/EventMonitors.h"
#include "platform/screencapture/ScreenCaptureAccess.h"
#include "platform/tasks/MainQueue.h"
#include "platform/tasks/ScopeExit.h"

namespace vantoro {
namespace {

// Mouse buttons down and dragged, key down and scroll wheel.
constexpr uint64_t kStartInputMask = 0x0A4004CA;
// Trail rows of the start: the evidence stage with the park adoption's code,
// the wanted display and mode, and the preconditions passed.
constexpr int64_t kParkAdoptedCode = 7201;
constexpr int64_t kChoiceStage = 3;
constexpr int64_t kPreconditionsStage = 2;
// The trail row of a guard that restored the audio and exited on its own.
constexpr int64_t kAudioGuardStage = 5;
constexpr int64_t kAudioGuardReleasedCode = 50;

}  // namespace

QCoro::Task<void> CaptureController::start(nlohmann::json request, StillValid stillValid, FailureHandler onFailure,
                                           std::optional<platform::Size> minimumLogicalSize, bool yieldToLocalInput,
                                           CaptureDisplayResize resize) {
    CaptureStartRun run = startRun(std::move(request), std::move(stillValid), minimumLogicalSize, yieldToLocalInput, resize);
    auto starting = runAdoptingPark(run, std::move(onFailure));
    co_await std::move(starting);
}

QCoro::Task<std::optional<std::string>> CaptureController::probeNativeRoute(nlohmann::json request) {
    CaptureStartRun run = startRun(std::move(request), {}, std::nullopt, true, CaptureDisplayResize::restart);
    run.purpose = CaptureStartRun::Purpose::routeProbe;
    auto starting = runAdoptingPark(run, {});
    co_await std::move(starting);
    co_return std::move(run.routeReadback);
}

CaptureStartRun CaptureController::startRun(nlohmann::json request, StillValid stillValid,
                                            std::optional<platform::Size> minimumLogicalSize, bool yieldToLocalInput,
                                            CaptureDisplayResize resize) const {
    CaptureStartRun run;
    run.canvas = CaptureCanvasRequest::from(request);
    run.stillValid = stillValid ? std::move(stillValid) : StillValid([] { return true; });
    run.minimumLogicalSize = minimumLogicalSize;
    run.yieldToLocalInput = yieldToLocalInput;
    run.resize = resize;
    return run;
}

QCoro::Task<void> CaptureController::runAdoptingPark(CaptureStartRun& run, FailureHandler onFailure) {
    run.parkAtStart = park_ != nullptr;
    if (run.parkAtStart) {
        noteDiagnosticEvent(kEvidenceStage, 0, 0, kParkAdoptedCode);
        park_->adoptByStart();
    }
    // Every end of a start that adopted a park ends the adoption.
    const platform::ScopeExit endAdoption([this, &run] { endParkAdoption(run.parkAtStart); });
    auto body = runStart(run, std::move(onFailure));
    co_await std::move(body);
}

void CaptureController::endParkAdoption(bool parkAtStart) {
    if (parkAtStart) clearPark();
}

QCoro::Task<void> CaptureController::runStart(CaptureStartRun& run, FailureHandler onFailure) {
    // Entry: the previous capture ends as a start transition.
    // A new start reaches its stages afresh; the rest of the last capture's
    // evidence stays for the start transition's stop until replaced below.
    beginStartStages();
    run.wantsVirtual = run.canvas.wantsVirtual && !CapCutRefreshJournal::requiresConservativeCapture();
    lastRequestedVirtual_ = run.wantsVirtual;
    numericTrail_.note(generation_, kChoiceStage, 0, run.wantsVirtual ? 1 : 0, nativeSpacesMode_ ? 1 : 0);
    requireNoPendingDisplayTeardown();
    if (nativeSpacesMode_) NativeSpacesSession::requireAutomaticSetupReady();
    requireAdaptationReady(run.wantsVirtual, run.resize);
    const uint64_t token = requireStartToken();
    auto stopping = stop({run.wantsVirtual, true, true}, CaptureStopCoordinator::Origin::startTransition);
    co_await std::move(stopping);

    // Preconditions after the stop: it may have changed the journals.
    if (lastStopFailure()) {
        throw MacError::message(nativeFullscreenCleanupPending() ? CaptureStopTexts::startRefusedDisplayReview
                                                                 : CaptureStartTexts::cleanupHeld);
    }
    if (!stopCoordinator().permitsStart(token) || !run.stillValid()) throw platform::CancellationError();
    checkStartJournals(run);
    run.generation = raiseGeneration();
    numericTrail_.note(run.generation, kPreconditionsStage, 0, 0, 0);
    pipelineEvidence_.reset(diagnostics_.collecting());
    sourceOverflow_.reset();
    setStartFailureStage(2);
    routeFailures(std::move(onFailure), run.generation);
    fullscreenSource_.forgetLastCleanup();
    diagnostics_.beginCapture(run.generation);
    watchStartInput();
    run.inputEpoch = windows_.beginArrangement();
    startEvidence_.begin(run.inputEpoch);
    if (!platform::ScreenCaptureAccess::preflight()) throw MacError::message(CaptureStartTexts::screenRecordingDenied);
    auto muting = muteLocalAudio(run.generation);
    co_await std::move(muting);
    if (generation_ != run.generation || !run.stillValid()) throw platform::CancellationError();

    geometry_.dropCanvasPlan();
    run.captured = platform::DisplayServices::mainDisplayID();
    const bool ownedPath = run.wantsVirtual && nativeSpacesMode_;
    if (ownedPath && !run.probesRouteOnly()) {
        auto preparing = prepareCapCutRefresh(run);
        co_await std::move(preparing);
    }
    // What the private display gives back, and what the overflow baseline of
    // a minimum app size proves on any road; a kept private display keeps the
    // geometry recorded before it existed.
    if ((ownedPath || run.minimumLogicalSize) && showsNoDisplay(virtual_.get())) {
        geometry_.recordOriginalSource(OriginalSourceDisplay::read(run.captured));
    }
    if (ownedPath) {
        auto owned = startOnOwnedDisplay(run);
        co_await std::move(owned);
        if (run.probesRouteOnly()) co_return;
    } else {
        auto preparing = prepareMainDisplaySource(run);
        co_await std::move(preparing);
    }
    auto reentering = reenterCapCut(run);
    co_await std::move(reentering);

    auto reading = readReadiness(run);
    const ReadinessValue value = co_await std::move(reading);
    auto streaming = startStream(run, value);
    co_await std::move(streaming);
}

void CaptureController::requireNoPendingDisplayTeardown() const {
    try {
        RunHolds::requireNoPendingTeardown();
    } catch (...) {
        throw MacError::message(CaptureStopTexts::startRefusedDisplayReview);
    }
}

void CaptureController::checkStartJournals(const CaptureStartRun& run) const {
    CapCutRefreshJournal::requireNoPending();
    requireNoPendingDisplayTeardown();
    if (nativeSpacesMode_) NativeSpacesSession::requireAutomaticSetupReady();
    requireAdaptationReady(run.wantsVirtual, run.resize);
}

void CaptureController::routeFailures(FailureHandler onFailure, int64_t generation) {
    if (onFailure) {
        callbacks.activeFailure = std::move(onFailure);
    } else {
        callbacks.activeFailure = callbacks.failure;
    }
    // The encoder reports from its own thread; only this capture's failures
    // reach the callback.
    const std::weak_ptr<CaptureController*> alive = alive_;
    VideoEncoder::Failure failure = [alive, generation](const std::string& text) {
        platform::MainQueue::async([alive, generation, text] {
            const auto controller = alive.lock();
            if (!controller || (*controller)->generation_ != generation) return;
            (*controller)->report(text);
        });
    };
    onVideoQueue<bool>([this, &failure] {
        encoder_.setFailure(failure);
        return true;
    });
}

void CaptureController::watchStartInput() {
    // Monitors of the desktop fit checkpoint's inspection stay its own.
    if (localDesktopInspection_) return;
    const std::weak_ptr<CaptureController*> alive = alive_;
    const auto handler = [alive](const platform::InputEvent& event) {
        // The application's own remote input is not the owner's.
        if (event.userData == ownInputMarker) return;
        if (const auto controller = alive.lock()) (*controller)->noteStartInput(event);
    };
    inputWatch_.replace(kStartInputMask, handler);
}

void CaptureController::noteStartInput(const platform::InputEvent& event) {
    startEvidence_.noteLocalInput(event.type);
    if (LocalInputYield::isInteraction(event)) windows_.noteUserInteraction();
}

QCoro::Task<void> CaptureController::muteLocalAudio(int64_t generation) {
    const std::weak_ptr<CaptureController*> alive = alive_;
    // A guard that restored the audio by itself (the owner unmuted an
    // output) leaves the Mac audible: the session ends as on a failure, with
    // the release noted first.
    localAudio_.setHandlers(
        [alive, generation] {
            const auto controller = alive.lock();
            if (controller && (*controller)->generation_ == generation) {
                (*controller)->report(CaptureStartTexts::audioOutputChanged);
            }
        },
        [alive, generation] {
            const auto controller = alive.lock();
            if (controller && (*controller)->generation_ == generation) {
                (*controller)->noteDiagnosticEvent(kAudioGuardStage, 0, 0, kAudioGuardReleasedCode);
                (*controller)->report(CaptureStartTexts::audioOutputChanged);
            }
        });
    auto muting = localAudio_.begin();
    co_await std::move(muting);
}

QCoro::Task<void> CaptureController::prepareMainDisplaySource(CaptureStartRun& run) {
    // A minimum app size keeps the whole app in view: its overflow baseline
    // comes before anything else.
    run.layoutRequired = run.minimumLogicalSize.has_value();
    if (run.layoutRequired) {
        auto baseline = takeOverflowBaseline(run);
        co_await std::move(baseline);
        // A source that fits no adapted canvas keeps its own display: the
        // rest of the start runs as one without a private display.
        if (geometry_.keepsOriginalDisplay()) run.wantsVirtual = false;
    }
    // A probe's initial fullscreen canvas belongs to the private display only.
    if (NativeFullscreenInitialCanvasPlan::parse(processArguments_, std::nullopt, run.canvas.width, run.canvas.height)) {
        throw NativeFullscreenSourceFailure(NativeFullscreenSourceFailure::Case::changed);
    }
    if (!run.wantsVirtual) {
        keepCapturedDisplayScale(run);
        co_return;
    }
    const uint32_t display = virtual_ ? virtual_->displayID() : run.captured;
    const auto scale = currentDisplayScale(display);
    if (!scale) throw MacError::message(CaptureStartTexts::desktopModeNotReady);
    auto arranging = adaptAndArrangeDesktop(run, display, *scale);
    co_await std::move(arranging);
}

void CaptureController::keepCapturedDisplayScale(const CaptureStartRun& run) {
    geometry_.captureAtScale(currentDisplayScale(run.captured).value_or(static_cast<int>(run.canvas.scale)));
}

bool CaptureController::startStillValid(const CaptureStartRun& run, bool yieldCheck) const {
    if (generation_ != run.generation || !run.stillValid()) return false;
    return !(yieldCheck && run.yieldToLocalInput && windows_.interactionRevision() != run.inputEpoch);
}

}  // namespace vantoro
