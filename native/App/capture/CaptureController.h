#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/App/access/SessionFailureReason.h"
#include "native/App/activelayout/ActiveCanvasLayout.h"
#include "native/App/activelayout/SourceOverflowBaseline.h"
#include "native/App/audio/LocalAudioGuard.h"
#include "native/App/canvas/DesktopAdaptation.h"
#include "native/App/capcut/CapCutPreDisplayBinding.h"
#include "native/App/capcut/CapCutPreDisplayExit.h"
#include "native/App/capture/CaptureCallbacks.h"
#include "native/App/capture/capcut/CaptureCapCutRefresh.h"
#include "native/App/capture/fullscreen/CaptureFullscreenCleanupHost.h"
#include "native/App/capture/fullscreen/CaptureFullscreenSource.h"
#include "native/App/capture/fullscreen/OwnedFullscreenAdaptation.h"
#include "native/App/capture/fullscreen/PendingFullscreenReturn.h"
#include "native/App/capture/input/CaptureActivities.h"
#include "native/App/capture/input/LocalDesktopInspection.h"
#include "native/App/capture/input/LocalInputWatch.h"
#include "native/App/capture/input/NativeSpacesTask.h"
#include "native/App/capture/start/CaptureDisplayResize.h"
#include "native/App/capture/start/CaptureGeometry.h"
#include "native/App/capture/start/CaptureInPlaceResize.h"
#include "native/App/capture/start/CaptureOwnedDisplay.h"
#include "native/App/capture/start/CapturePark.h"
#include "native/App/capture/start/CaptureSourceOverflow.h"
#include "native/App/capture/start/CaptureStartEvidence.h"
#include "native/App/capture/start/CaptureStartRun.h"
#include "native/App/capture/start/LayoutStepGate.h"
#include "native/App/capture/start/NativeCreateReview.h"
#include "native/App/capture/start/ReviewedDesktopAdmission.h"
#include "native/App/capture/startup/CaptureStartupGeometry.h"
#include "native/App/capture/startup/CaptureStartupOwnerProof.h"
#include "native/App/capture/startup/CaptureStartupSample.h"
#include "native/App/capture/startup/CaptureStartupValue.h"
#include "native/App/capture/stop/CaptureCleanupDesktops.h"
#include "native/App/capture/stop/CaptureCleanupEvidence.h"
#include "native/App/capture/stop/CaptureCleanupStage.h"
#include "native/App/capture/stop/CaptureStopCoordinator.h"
#include "native/App/capture/stop/CaptureStopRequest.h"
#include "native/App/capture/stream/CaptureFrameStatusCounter.h"
#include "native/App/capture/stream/CaptureRateState.h"
#include "native/App/capture/stream/CaptureStreamSlot.h"
#include "native/App/capture/stream/CaptureTerminalStreamState.h"
#include "native/App/capture/stream/CaptureVideoPath.h"
#include "native/App/diagnostics/CaptureContextSampler.h"
#include "native/App/diagnostics/CaptureDiagnosticRing.h"
#include "native/App/diagnostics/CapturePipelineEvidence.h"
#include "native/App/diagnostics/MatchedCaptureProbe.h"
#include "native/App/diagnostics/MatchedProbeHostContext.h"
#include "native/App/diagnostics/NumericDiagnosticTrail.h"
#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/fullscreen/NativeFullscreenOriginalState.h"
#include "native/App/layout/WindowLayoutController.h"
#include "native/App/media/AudioEncoder.h"
#include "native/App/media/VideoEncoder.h"
#include "native/App/media/VideoStatsLog.h"
#include "native/SpacesRuntime/fullscreen/LocalOwnedFullscreenProbe.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenNavigationToken.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenReadinessProof.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenStartupPresentation.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayBinding.h"
#include "native/SpacesRuntime/ledger/NativeOwnedDisplayRelease.h"
#include "platform/encoding/Uuid.h"
#include "platform/mac/EventMonitorToken.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/screencapture/CaptureDisplay.h"
#include "platform/screencapture/CaptureOutputType.h"
#include "platform/screencapture/CaptureSample.h"
#include "platform/screencapture/CaptureStreamConfiguration.h"
#include "platform/screencapture/CaptureStreamError.h"
#include "platform/screencapture/ScreenCaptureStream.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/MainTask.h"
#include "platform/tasks/SerialQueue.h"
#include "platform/types/InputEvent.h"

namespace vantoro {

class CapCutFullscreenRefresh;
class DesktopEnlargement;
class NativeFullscreenTeardownJournal;
class NativeSpaceAdapter;
class NativeSpacesSession;
class OwnedDisplayStart;
class VTDesktopAdapter;
struct CaptureCleanupRun;
struct CaptureFullscreenStart;

// The application's one capture object: it owns the stream of a remote
// session, the two sample queues ("mac.capture.video", "mac.capture.audio"),
// the encoders, the frame-rate and bitrate control, the window layout
// controller and the local audio guard.
//
// Threads: everything belongs to the main thread except the two stream
// callbacks, which run on the sample queues, and the video path state, which
// belongs to the video queue; the main thread changes that only through
// blocks on the video queue. The stream slot keeps the latest stream's owner
// (`CaptureStream`: the stream, its configuration, its queued frame-rate
// changes, its idle-sleep assertion and monitors, whether a stop left it
// unproven, its terminal state and drain) and the matched recorder behind its
// own lock.
//
// The capture start drives the controller through the stream slot,
// `raiseGeneration` and the start's completion; every stop goes through
// `stop`, whose coordinator runs the ordered cleanup one run at a time.
class CaptureController : private CaptureFullscreenCleanupHost {
public:
    using Stream = CaptureStreamSlot::Stream;
    using TerminalState = CaptureStreamSlot::TerminalState;
    using Binding = CaptureStreamSlot::Binding;

    static constexpr const char* streamEndedText = "Screen capture ended. Reconnect after checking permissions.";
    static constexpr const char* frameRateChangeText = "Screen capture could not change frame rate. Reconnect to retry.";
    static constexpr const char* identityUnverifiedText = "Capture terminal identity is unverified; cleanup is held.";
    static constexpr const char* drainUnverifiedText = "Capture terminal queue drain is unverified; cleanup is held.";
    static constexpr const char* arrangementUnavailableText = "Automatic window arrangement is unavailable in this version.";

    // The sentences of the native desktop operations.
    static constexpr const char* modeBusyText = "Disconnect before changing the desktop mode.";
    static constexpr const char* automaticBusyText = "Disconnect before changing automatic window arrangement.";
    static constexpr const char* automaticNeedsModeText = "Automatic arrangement requires native desktop mode.";
    static constexpr const char* automaticOnText =
        "Windows will be arranged on the next connection. Fullscreen desktops stay separate.";
    static constexpr const char* arrangeBusyText = "Disconnect before arranging native desktops locally.";
    static constexpr const char* monitoringUnavailableText =
        "Local input monitoring is unavailable. No desktop arrangement was started.";
    static constexpr const char* arrangeRoutingChangedText =
        "Desktop routing changed. Use STOP before arranging another display.";
    static constexpr const char* startRoutingChangedText =
        "Desktop routing changed. Use STOP before starting another desktop arrangement.";
    static constexpr const char* arrangementStoppedText =
        "Desktop arrangement stopped; retained receipts require local review. No move was replayed.";
    static constexpr const char* restoreBusyText = "Wait for desktop arrangement to stop.";
    static constexpr const char* restoredText = "Owned window moves restored. New empty desktops were kept.";
    static constexpr const char* restoreHeldText = "Some desktop effects remain unknown. Receipts were kept for local review.";
    static constexpr const char* inspectionUnavailableText =
        "Local inspection input monitoring is unavailable. No desktop arrangement was started.";
    // What the application stamps into the user-data field of every input
    // event it posts itself, so that its own input never counts as the owner's.
    static constexpr int64_t ownInputMarker = 0x56544D414331;

    using StillValid = std::function<bool()>;
    using CreateReviewPreview = NativeCreateReview::Preview;

    CaptureController();
    // Lets the sample queues finish what they hold while the rest still exists.
    ~CaptureController();
    CaptureController(const CaptureController&) = delete;
    CaptureController& operator=(const CaptureController&) = delete;

    CaptureCallbacks callbacks;

    // Owned components.
    VideoEncoder& encoder() { return encoder_; }
    AudioEncoder& audio() { return audio_; }
    CapturePipelineEvidence& pipelineEvidence() { return pipelineEvidence_; }
    const CaptureFrameStatusCounter& frameStatusCounter() const { return frameStatusCounter_; }
    LocalAudioGuard& localAudio() { return localAudio_; }
    WindowLayoutController& windows() { return windows_; }

    // The capture generation, as a test reads it or raises it the way a start or a cleanup run does.
    int64_t& generationForTesting() { return generation_; }
    bool nativeSpacesMode() const { return nativeSpacesMode_; }
    const std::string& nativeSpacesStatus() const { return nativeSpacesStatus_; }

    // The capture start (CaptureControllerStart.cpp, CaptureControllerReadiness.cpp,
    // CaptureControllerStreamStart.cpp).
    using FailureHandler = std::function<void(const std::string& text)>;
    // Turns a session's display `request` into a running stream: stops the
    // previous capture as a start transition, checks the preconditions, mutes
    // the Mac, proves read-only that the display has come to rest, confirms
    // it exactly and starts the stream. Returns once the stream runs. Throws
    // CancellationError once `stillValid` fails, the generation moves on or
    // an external stop overtakes it (and, with `yieldToLocalInput`, once the
    // owner touches the Mac during readiness); MacError (message) with the
    // owner's sentence for a refusal; what a precondition, the audio guard,
    // a readiness read or the stream throws otherwise. A failed start undoes
    // nothing but a park adoption: the stop that follows settles the rest.
    // `resize` is how this start changes the running private display.
    QCoro::Task<void> start(nlohmann::json request, StillValid stillValid = {}, FailureHandler onFailure = {},
                            std::optional<platform::Size> minimumLogicalSize = std::nullopt, bool yieldToLocalInput = false,
                            CaptureDisplayResize resize = CaptureDisplayResize::restart);
    // The display route probe's start, as `start` without a caller's test
    // or failure handler, yielding to local input: onto the private display
    // it prepares the display, reads its mirror route back and returns that
    // readback as compact JSON, with no arrangement, readiness or stream;
    // nothing when its road read no route. Throws what `start` throws.
    QCoro::Task<std::optional<std::string>> probeNativeRoute(nlohmann::json request);

    // The capture stop (CaptureControllerStop.cpp).
    // Ends or replaces the capture, keeping what `wishes` may keep: the
    // private display only while no CapCut refresh runs, the Spaces session
    // only beside it. Returns once the flight that served the request has
    // ended; never throws. A cleanup held only by a CapCut refresh whose
    // display is already back is observed again (at most three more times);
    // a cleanup that still could not be proven stays held (lastStopFailure),
    // the Mac's own audio is then restored whatever `wishes` said, and
    // `callbacks.cleanupNotice` hears one notice.
    QCoro::Task<void> stop(CaptureStopRequest wishes, CaptureStopCoordinator::Origin origin);
    // The error of the held cleanup; empty once a later stop succeeded.
    std::exception_ptr lastStopFailure() const;
    CaptureStopCoordinator& stopCoordinator();
    // The start token a capture start takes before it stops the previous
    // capture, as a test asks for it; throws what the start would.
    uint64_t requireStartTokenForTesting() { return requireStartToken(); }
    // The desktop operations the cleanup calls, as a test replaces them.
    CaptureCleanupDesktops& cleanupDesktopsForTesting() { return cleanupDesktops_; }
    // The stream slot, as a test reads it or installs, empties, completes and unbinds its streams.
    CaptureStreamSlot& streamSlotForTesting() { return streamSlot_; }
    // The inspection of the desktop fit checkpoint, which holds the input monitors, as a test reads it.
    const std::optional<LocalDesktopInspection>& localDesktopInspectionForTesting() const { return localDesktopInspection_; }

    // The stream's callbacks and the stop's terminal drain, as a test drives them with samples and stop reports of its own.
    void streamDidOutputForTesting(Stream& stream, const platform::CaptureSample& sample, platform::CaptureOutputType type) {
        streamDidOutput(stream, sample, type);
    }
    void streamDidStopForTesting(Stream& stream, const platform::CaptureStreamError& error) { streamDidStop(stream, error); }
    QCoro::Task<void> drainTerminalStreamForTesting(Binding binding, int64_t stopGeneration) {
        return drainTerminalStream(binding, stopGeneration);
    }

    // Rate control, from the viewer's and the network's reports.
    void keyframe();
    void setViewerRefresh(int64_t hertz);
    void noteViewerReport(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded);
    void setViewerFrameRate(int64_t framesPerSecond);
    void setNetworkBitrate(int64_t bitsPerSecond);
    void setLocalPath(bool local);
    void resetFrameRates();
    void noteUserInteraction();

    // The source and display the capture start records.
    const std::shared_ptr<VTDesktopAdapter>& virtualAdapter() const { return virtual_; }
    const std::shared_ptr<NativeSpacesSession>& nativeSpacesSession() const { return nativeSpacesSession_; }
    void setVirtualAdapterForTesting(std::shared_ptr<VTDesktopAdapter> adapter) { virtual_ = std::move(adapter); }
    // The native-fullscreen source of the capture, from the start that
    // records it to the stop that returns it, as a test sets it up or reads it.
    CaptureFullscreenSource& fullscreenSourceForTesting() { return fullscreenSource_; }
    // One layout step (gesture reapply, window cycle, layout refresh) runs;
    // another that finds it set does not start.
    bool layoutBusy() const { return layoutSteps_.busy(); }

    // The Spaces sessions of the capture: the owned display's record (its
    // session, the binding it was prepared with and what it observed) and
    // the native-Spaces arrangement's session, as a test sets them up or reads them.
    std::optional<CaptureOwnedDisplay>& ownedDisplayForTesting() { return ownedDisplay_; }
    void setNativeSpacesSessionForTesting(std::shared_ptr<NativeSpacesSession> session) {
        nativeSpacesSession_ = std::move(session);
    }
    // The uptime until which the capture stays parked after a failure;
    // nothing while no park holds. Setting nothing ends the park in force.
    void setParkedUntilForTesting(std::optional<double> until);
    std::optional<double> parkedUntil() const;

    // The park after a session failure (CaptureControllerPark.cpp).
    // Stops the stream but keeps the private display and its Spaces session
    // for `seconds`, until local input or the time ends the park (then
    // `callbacks.parkEnded`). A capture that cannot be parked is stopped
    // completely; true when parked. A park in force is cleared first. Never throws.
    QCoro::Task<bool> park(double seconds);
    // The park in force, if any, as a test reads it.
    const CapturePark* parkForTesting() const { return park_.get(); }

    // What the capture streams and was planned from, with its report
    // ("captureGeometry"); the capture's steps change it, tests set it up.
    CaptureGeometry& geometry() { return geometry_; }
    const CaptureGeometry& geometry() const { return geometry_; }

    // The display route (CaptureControllerRoute.cpp).
    // The facts that decide whether the viewer's display request `requested`,
    // made on `occasion`, can be served by resizing the running private
    // display in place; the session control reads them at the beginning of
    // each capture start of a session (SessionLifecycle::startStream). Never fails.
    CaptureInPlaceResize inPlaceResize(const DisplayRequest::Dictionary& requested,
                                       CaptureInPlaceResize::Occasion occasion) const;
    // The system stopped the stream that is still current, so the session
    // must wait for the owner to resume it.
    bool requiresExplicitResume() const;

    // The CapCut refresh of the capture (CaptureControllerCapCut.cpp).
    const std::shared_ptr<CapCutFullscreenRefresh>& capCutRefresh() const { return capCut_.refresh(); }
    // The refresh with its pre-display exit, as a test sets it up or reads it.
    CaptureCapCutRefresh& capCutForTesting() { return capCut_; }
    // Once the pre-display exit's deadline has passed: forgets the exit's
    // epoch and deadline and ends the stop's input watch kept for it. Every
    // look at a held cleanup calls it first, so an overdue exit never counts.
    void expireOverdueCapCutExit();
    // Whether a capture whose cleanup is held only because of its CapCut
    // refresh may now settle that refresh by observation. Changes nothing.
    bool releasedCapCutCleanupReconcilable() const;

    // Held display-only teardowns (CaptureControllerHeldRetirement.cpp).
    // While the capture is idle, retires every held display-only teardown
    // whose owner and private display are proven gone, as long as it stays
    // idle under the generation of the call; throws while such a run cannot
    // be retired. Does nothing while the capture is not idle.
    QCoro::Task<void> reconcileRetiredNativeDisplay();
    // The retirement's idle check under `generation`, as a test reads it.
    bool idleForRetirementForTesting(int64_t generation) const { return idleForRetirement(generation); }
    // The controller's activities in progress, as a test reads them.
    CaptureActivities activitiesForTesting() const { return activitiesInProgress(); }

    // Layout steps around the compatibility apps (CaptureControllerCompatibility.cpp).
    // CapCut's main page fills the screen again, then the windows cycling
    // left on a half go back onto it.
    QCoro::Task<void> reapplyGestureWindows();
    // Puts CapCut's main window back on the capture's refresh's fill frame
    // when it drifted, within that refresh's budget of refills; the canvas
    // monitor calls it. Nothing without a refresh or on a failed read.
    void refillCapCutMainPage();
    // Shows page `page` of the window layout on the private display, as the
    // one layout step; a Space change, full screen, an unavailable Space or a
    // page out of range skip the arrangement. A key frame follows either way.
    // Throws what the arrangement throws. The caller waits while `layoutBusy`.
    QCoro::Task<void> showWorkspacePage(size_t page, WindowLayoutController::StillValid stillValid);
    // One step of the viewer's window cycle on `display`; never throws.
    // Windows of compatibility apps are not cycled; the fullscreen source
    // leaves full screen for the first half ("changed").
    QCoro::Task<WindowCycleOutcome> cycleWindow(uint32_t display, WindowLayoutController::StillValid stillValid);
    // One tick of the periodic layout check (refreshLayout), as a test drives it.
    QCoro::Task<void> refreshLayoutForTesting(uint32_t display, int64_t generation, std::shared_ptr<Stream> stream) {
        return refreshLayout(display, generation, std::move(stream));
    }
    // The foreground reclaim (reclaimFromCompatibilityApp), as a test drives it.
    bool reclaimFromCompatibilityAppForTesting(int32_t pid) { return reclaimFromCompatibilityApp(pid); }
    // This process itself or a compatibility app.
    static bool takesForeground(const std::optional<platform::FrontmostApplication>& app);

    // The layout of the app in front (CaptureControllerCanvasLayout.cpp).
    // The source overflow baseline the capture start made, with the capture
    // and displays it holds for (nothing when the capture took none), as a
    // test sets it up or reads it.
    std::optional<CaptureSourceOverflow>& sourceOverflowForTesting() { return sourceOverflow_; }
    // The canvas monitor's judgment of a confirmed reading of the captured
    // display, sampled at the layout controller's interaction `observedEpoch`.
    SourceOverflowBaseline::Decision canvasLayoutDecision(const ActiveCanvasLayout& layout, uint64_t observedEpoch) const;
    // Keeps the reading (and its judgment) as the geometry report's evidence.
    void noteCanvasLayout(const ActiveCanvasLayout& layout, const std::optional<SourceOverflowBaseline::Decision>& decision);

    // Native desktops (CaptureControllerNativeDesktops.cpp): spreading the
    // Mac's windows over the desktops of one display through one Spaces
    // session kept across captures, and moving them back. Every desktop
    // effect goes on only while the capture generation and the input epoch
    // (the layout controller's interaction counter) it began with hold.

    // The owner's input monitors, as a test installs them for an operation.
    LocalInputWatch& inputWatchForTesting() { return inputWatch_; }
    // MacError (modeBusyText) while a stream or a local arrangement runs.
    void setNativeSpacesMode(bool enabled);
    // The automatic arrangement's switch, as a test turns it (the application
    // offers no control for it). MacError (automaticBusyText) while a stream
    // or a local arrangement runs; (automaticNeedsModeText) when enabling
    // outside native desktop mode.
    void setAutomaticNativeArrangementForTesting(bool enabled);
    // The local arrangement of the main display, allocation then tiling,
    // under the owner's authority; with `admission` only the reviewed plan.
    // MacError (arrangeBusyText) while a stream, a private display or another
    // arrangement exists or `stillValid` is false, (monitoringUnavailableText)
    // without both input monitors; a failure of the arrangement itself is
    // thrown unchanged after the status says it stopped.
    QCoro::Task<void> arrangeNativeDesktops(StillValid stillValid, std::optional<ReviewedDesktopAdmission> admission);
    // The automatic arrangement at a capture start, as a test drives it.
    QCoro::Task<void> distributeNativeSpacesForTesting(uint32_t display, uint64_t epoch, StillValid stillValid) {
        return distributeNativeSpaces(display, epoch, std::move(stillValid));
    }
    // Puts back what the current session moved, or with `recoverHistorical`
    // and no session, what every recoverable run moved, in order, stopping at
    // the first failure (thrown). MacError (restoreBusyText) while a local
    // arrangement runs.
    QCoro::Task<void> restoreNativeDesktops(
        bool recoverHistorical, StillValid stillValid = [] { return true; });
    // The ten entries the probe modes report.
    nlohmann::ordered_json nativeDesktopProbeEvidence() const;
    // Pages a viewer may ask for: 0 while the captured window is in native
    // full screen or the Space cannot be read.
    int64_t workspaceCount() const;
    // The qualified desktop fit checkpoint holds the input monitors until it
    // ends them. NativeSpaceFailure::cancelled outside that mode, while busy,
    // twice or over monitors of another operation; MacError
    // (inspectionUnavailableText) without both monitors.
    void beginLocalDesktopInspectionMonitoring();
    // Ends the checkpoint's inspection monitoring.
    void endLocalDesktopInspectionMonitoring();
    // The inspection's input evidence; outside one it reads as begun at epoch 0.
    nlohmann::ordered_json localDesktopInspectionInputEvidence() const;
    // The census preview of the main display into run `directory`, on input
    // monitors of its own. NativeSpaceFailure::cancelled outside that mode,
    // while busy or over monitors of another operation; the journal's and
    // the census's errors otherwise.
    QCoro::Task<std::shared_ptr<NativeSpaceAdapter>> discoverNativeDesktopCensus(std::filesystem::path directory);
    // The review of an unknown desktop creation: the preview writes nothing;
    // the acknowledgement ends the previewed attempt and the current session.
    // MacError (NativeCreateReview::refusedText) while a stream, a private
    // display or a local arrangement exists or `stillValid` is false.
    CreateReviewPreview previewNativeCreateReview(StillValid stillValid);
    QCoro::Task<void> acknowledgeNativeCreateReview(CreateReviewPreview preview, StillValid stillValid);
    // The capture probe's evidence (CaptureControllerMatchedProbe.cpp).
    // The one fullscreen window the capture probe may capture; only the
    // capture probe mode sets it.
    std::optional<LocalOwnedFullscreenProbe> localOwnedFullscreenProbe;
    // The recorder every screen frame handed to the encoder is offered to
    // (read on the video queue, so kept in the stream slot).
    void setMatchedProbe(std::shared_ptr<MatchedCaptureProbe> probe);
    // The host as the matched evidence records it, sampled now. Never fails:
    // an unreadable part keeps its fallback value.
    MatchedProbeHostContext matchedProbeHostContext() const;
    // The capture probe's local composition diagnostic inside this running
    // capture (CaptureControllerCompositionDiagnostic.cpp): admitted only for
    // the exact bound fullscreen source on its pinned Space; every census and
    // evidence file first proves the capture is still the same one (same
    // generation, stream, adapter, recorder, no local interaction, `token`
    // not cancelled) and the source still fully visible. Throws MacError
    // below macOS 14.2, NativeFullscreenSourceFailure (unavailable without a
    // target, original state, adapter, stream, configuration or recorder;
    // changed when anything moved on), the admission's CocoaError, and the
    // probe's Failure.
    QCoro::Task<void> captureLocalCapcutCompositionDiagnostic(platform::CancellationToken token = {});
    // The process's arguments, which the checkpoint's modes are recognised by.
    void setProcessArguments(std::vector<std::string> arguments) { processArguments_ = std::move(arguments); }
    const std::vector<std::string>& processArguments() const { return processArguments_; }

    // Numeric diagnostics and failure reports (CaptureControllerDiagnostics.cpp).
    // A capture's failures become numeric records: the first failure of a
    // capture is kept, one report per failure key is handed to
    // `remoteDiagnosticIncident` while the diagnostics preference is on, and
    // the preview build also leaves a numeric failure file. Nothing here
    // fails towards its caller except the admission check.

    // Where a primary failure came from.
    enum class FailureOrigin : int64_t { start = 0, streamStart = 1, streamStopped = 2 };
    // The checks before a fresh connection, in order; `idleSleep` is reported
    // by the session control when turning access on fails to take remote
    // access's idle-sleep hold (SessionLifecycle::turnAccessOn).
    enum class AdmissionGate : int64_t {
        localAudio = 1,
        capCutJournal,
        teardownJournal,
        automaticSetup,
        adaptation,
        cleanupHeld,
        idleSleep,
    };
    static constexpr const char* cleanupHeldText = "Capture cleanup remains held.";
    static constexpr const char* previewBundleIdentifier = "com.vantoro.brasko.preview";

    // The delivery hook of the reports; the application delegate sets it.
    std::function<void(const RemoteDiagnosticIncident&)> remoteDiagnosticIncident;
    NumericDiagnosticTrail& numericTrail() { return numericTrail_; }
    // Names this launch's directory of failure files, as a test finds them.
    const platform::Uuid& diagnosticFailureRunForTesting() const { return diagnosticFailureRun_; }
    // The common entry for other components: one trail row under the present generation.
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1);
    // The same, timed at a moment (uptime) the caller read.
    void noteDiagnosticEventAt(uint64_t uptimeNanoseconds, int64_t stage, int64_t duration, int64_t arg0, int64_t arg1);
    // The start stage reached, as a test drives a start through its stages.
    void setStartFailureStageForTesting(int64_t stage) { setStartFailureStage(stage); }
    // What the last start reached and recorded, and its capture's first failure.
    const CaptureStartEvidence& startEvidence() const { return startEvidence_; }
    // Evidence as an earlier start or stop would have left it.
    CaptureStartEvidence& startEvidenceForTesting() { return startEvidence_; }
    CaptureCleanupEvidence& cleanupEvidenceForTesting() { return *cleanupEvidence_; }
    // The numeric record of the last cleanup failure, kept for the local export.
    const std::optional<nlohmann::json>& cleanupDiagnostic() const { return cleanupDiagnostic_; }
    // The numeric failure record of `error` at `stage`, as a test reads it.
    nlohmann::json numericFailureForTesting(const std::exception_ptr& error, int64_t stage) {
        return numericFailure(error, stage);
    }
    // Keeps `error`, at the present start stage, as the capture's first
    // failure unless one is kept, and publishes the kept one. The capture
    // start's failure path calls it with `FailureOrigin::start`.
    void retainPrimaryFailure(const std::exception_ptr& error, FailureOrigin origin);
    // A browser session's failure (stage 10) when no failure is kept, then publishes.
    void retainSessionFailure(SessionFailureReason reason);
    // A failed cleanup as a test makes one: published, its diagnostic kept.
    void retainCleanupDiagnosticForTesting(const std::exception_ptr& error) { retainCleanupDiagnostic(error); }
    // The admission check before a new browser session captures; the first
    // failing gate is reported and its error thrown unchanged (MacError
    // cleanupHeldText for a held stop). Without a request, the last start's
    // choice; `resize` is that of the start the check admits, if any.
    void requireFreshConnectionReady(std::optional<bool> requestsVirtualDisplay,
                                     CaptureDisplayResize resize = CaptureDisplayResize::restart);
    // Reports a refused admission (once per generation and gate, handed over each time).
    void recordAdmissionFailure(const std::exception_ptr& error, AdmissionGate gate);
    // Reports the launch-time self-repair's result.
    void recordSelfRepair(int64_t archived, bool displayRestored);

    // Local capture diagnostics (CaptureControllerLocalDiagnostics.cpp): the
    // ring of the running capture's numeric records, the context sampler
    // that feeds it once a second and the export the owner may save.
    CaptureDiagnosticRing& diagnostics() { return diagnostics_; }
    // The local switch: stops monitoring, forgets every record and, when on
    // during a capture, collects for it at once.
    void enableLocalDiagnostics(bool on);
    // Drops every record, kept ones too, and stops monitoring; the switch stays.
    void discardDetailedDiagnostics();
    // The local export file's body: the ring's records with the kept cleanup
    // diagnostic and primary failure fields. Throws the ring's,
    // CleanupDiagnosticExport's or DiagnosticFailureFile's failure.
    std::string exportLocalDiagnostics() const;

    // The rate state, as a test reads it or sets the captured screen's rate.
    CaptureRateState& ratesForTesting() { return rates_; }
    // The video path, as a test reads it once the video queue has run what it holds.
    CaptureVideoPath videoPathForTesting();
    // The sample queue of `type`, as a test hands it samples, blocks or drains it.
    platform::SerialQueue& sampleQueueForTesting(platform::CaptureOutputType type) {
        return type == platform::CaptureOutputType::audio ? audioQueue_ : videoQueue_;
    }

private:
    // A start or a cleanup run begins; returns the new generation.
    int64_t raiseGeneration() { return ++generation_; }
    // The configuration of the running stream, as its frame-interval updates left it.
    std::optional<platform::CaptureStreamConfiguration> configuration() const;
    // The stream's callbacks (output on the sample queues, stop anywhere).
    void streamDidOutput(Stream& stream, const platform::CaptureSample& sample, platform::CaptureOutputType type);
    void streamDidStop(Stream& stream, const platform::CaptureStreamError& error);
    // Throws MacError (message) when the stream is not proven ended or its
    // queues cannot be proven drained in time (or the caller cancelled).
    QCoro::Task<void> drainTerminalStream(Binding binding, int64_t stopGeneration, platform::CancellationToken token = {});
    // The running stream takes the idle-sleep assertion it holds until the
    // stop's stream stage releases it; the stream start's last step.
    void takeSessionAssertion();
    // The two stop blocks, run on their queues by the drain and by the normal stop.
    void stopVideoOutput();
    void stopAudioOutput();
    // Publishes the kept failure and, when given, the cleanup failure: a
    // report per key while the preference is on, a failure file in the preview build.
    void publishDiagnosticFailure(const std::exception_ptr& cleanup);
    // The capture start's bookkeeping at its entry: no stage noted, then stage 1.
    void beginStartStages();
    // The start stage reached (1-7, 81-89, 9); each value is noted in the
    // trail at most once per capture (stage 11, arg1 7100).
    void setStartFailureStage(int64_t stage);
    CaptureContextSampler& diagnosticSampler();
    // Binds the sampler to `stream` of capture `generation`, samples at once
    // and then once a second while that capture runs and the ring collects.
    void startDiagnosticMonitoring(uint32_t display, const std::shared_ptr<Stream>& stream, int64_t generation);
    // The main-thread half of a context sample of `display`, read now, and the
    // slow half to run on the sampler's queue; nothing unless the ring
    // collects, `stream` is current and configured.
    std::optional<CaptureContextSampler::Read> diagnosticContextRead(uint32_t display, const std::shared_ptr<Stream>& stream);
    // The capture start.
    CaptureStartRun startRun(nlohmann::json request, StillValid stillValid, std::optional<platform::Size> minimumLogicalSize,
                             bool yieldToLocalInput, CaptureDisplayResize resize) const;
    // The start, holding the park in force (if any) until it ends.
    QCoro::Task<void> runAdoptingPark(CaptureStartRun& run, FailureHandler onFailure);
    QCoro::Task<void> runStart(CaptureStartRun& run, FailureHandler onFailure);
    void requireNoPendingDisplayTeardown() const;
    // Refuses to adapt displays while a Spaces run owes recovery; an in-place
    // resize or a parked capture does not count the capture's own runs.
    void requireAdaptationReady(bool requestsVirtualDisplay, CaptureDisplayResize resize) const;
    // The start token a capture start takes before it stops the previous
    // capture; throws MacError (message) with the owner's sentence while a
    // cleanup is held or running.
    uint64_t requireStartToken();
    void checkStartJournals(const CaptureStartRun& run) const;
    void routeFailures(FailureHandler onFailure, int64_t generation);
    void watchStartInput();
    void noteStartInput(const platform::InputEvent& event);
    QCoro::Task<void> muteLocalAudio(int64_t generation);
    QCoro::Task<void> prepareMainDisplaySource(CaptureStartRun& run);
    // The private display outside native desktop mode
    // (CaptureControllerAdaptAndArrange.cpp): the windows of `display`
    // prepared, the private display adapted and the windows arranged on it;
    // the start then captures the display and scale that answered.
    QCoro::Task<void> adaptAndArrangeDesktop(CaptureStartRun& run, uint32_t display, int currentScale);
    // The private display adapted to the requested canvas at `scale`, falling back to 1.
    QCoro::Task<AdaptedDisplay> adaptPrivateDesktop(const CaptureStartRun& run, int scale);
    // The private display grown `factor` times wider; nothing when it does not grow.
    QCoro::Task<std::optional<AdaptedDisplay>> enlargePrivateDesktop(const CaptureStartRun& run, DesktopEnlargement& enlargement,
                                                                     double factor);
    DesktopAdaptation::Hooks arrangedAdaptationHooks(const CaptureStartRun& run, std::shared_ptr<VTDesktopAdapter> adapter);
    // True without local input since the start; otherwise the arrangement
    // gives way on the adapter's display and the adaptation ends.
    bool adaptationMayContinue(const CaptureStartRun& run, const VTDesktopAdapter& adapter);
    // The captured display keeps its mode: capture runs at its own scale.
    void keepCapturedDisplayScale(const CaptureStartRun& run);
    // A capture may be parked: it holds a private display with a display id,
    // no CapCut refresh runs and no stop failure is held.
    bool canPark() const;
    void endParkAdoption(bool parkAtStart);
    // Ends a park without telling `parkEnded`.
    void clearPark();
    void endParkOnInput(int32_t type);
    void endParkOnTimeout();
    // The refresh the capture start made (nothing clears both), with what a
    // stop needs to observe a CapCut exit made before the display changed:
    // when `recoveryRestricted` and both input monitors are installed, the
    // exit made now under the interaction `epoch` the start's arrangement
    // began with; otherwise none (CaptureControllerCapCut.cpp).
    void setCapCutRefresh(std::shared_ptr<CapCutFullscreenRefresh> refresh, bool recoveryRestricted, uint64_t epoch);
    // --- CapCut at the start (CaptureControllerCapCutStart.cpp) ---
    // Before any display effect: the refresh of a CapCut window in front,
    // its journal and its exit from full screen.
    QCoro::Task<void> prepareCapCutRefresh(CaptureStartRun& run);
    // The canvas plan that keeps CapCut readable on the private display.
    void planCapCutRefresh(const CaptureStartRun& run);
    // The hand-over to readiness: CapCut back into full screen, or its main
    // page filling the captured display.
    QCoro::Task<void> reenterCapCut(const CaptureStartRun& run);
    // The private display's road (CaptureControllerOwnedStart.cpp).
    QCoro::Task<void> startOnOwnedDisplay(CaptureStartRun& run);
    void prepareOwnedSource(CaptureStartRun& run);
    // The canvas the private display is planned at, before the adapter is bound.
    void planOwnedCanvas(CaptureStartRun& run) const;
    void bindOwnedAdapter(CaptureStartRun& run);
    // The adapter neither shows a private display nor mirrors a physical one.
    static bool showsNoDisplay(const VTDesktopAdapter* adapter);
    uint32_t examinedDisplay(const CaptureStartRun& run) const;
    // --- A native-fullscreen source on the private display (CaptureControllerFullscreenStart.cpp) ---
    std::optional<NativeFullscreenSource> firstFullscreenReading(CaptureStartRun& run);
    void recordFullscreenSource(CaptureStartRun& run, uint32_t examined);
    // Stage 6: the source's Space made current on the private display.
    QCoro::Task<void> preserveFullscreenStartSource(CaptureStartRun& run);
    // Stage 7: the canvas grown until the source fits, then the hand-over.
    QCoro::Task<void> fitFullscreenStartSource(CaptureStartRun& run, CaptureFullscreenStart& fullscreen);
    QCoro::Task<NativeFullscreenObservation> observeFullscreenStartSource(CaptureStartRun& run,
                                                                          CaptureFullscreenStart& fullscreen);
    QCoro::Task<int64_t> adaptForFullscreenStartSource(CaptureStartRun& run, CaptureFullscreenStart& fullscreen, int64_t width,
                                                       int64_t height, int64_t scale);
    QCoro::Task<NativeFullscreenNavigationToken> navigateToFullscreenStartSource(CaptureStartRun& run, uint8_t ordinal);
    NativeFullscreenReadinessProof fullscreenStartProof(const CaptureStartRun& run,
                                                        const std::optional<NativeFullscreenStartupPresentation>& presentation);
    void reportFullscreenStartFailure(const CaptureStartRun& run, const char* step, bool withDisplays) const;
    // The start's common test: its capture is current, the caller's test holds and no local input arrived.
    bool fullscreenStartValid(const CaptureStartRun& run) const;
    void prepareOwnedDisplayRecord(const CaptureStartRun& run);
    // The owned display's session; nothing without a record.
    std::shared_ptr<NativeSpacesSession> ownedDisplaySession() const { return ownedDisplay_ ? ownedDisplay_->session : nullptr; }
    QCoro::Task<void> adaptOwnedDisplay(CaptureStartRun& run, OwnedDisplayStart& owned);
    // The adaptation's checks and the owned-display record around each of its effects.
    DesktopAdaptation::Hooks ownedAdaptationHooks(const CaptureStartRun& run);
    // Brings the capture's app (`pid`) back in front when this application
    // or a compatibility app took the foreground; true when it asked for that
    // (CaptureControllerCompatibility.cpp).
    bool reclaimFromCompatibilityApp(int32_t pid);
    // Keeps bringing the app `pid` back in front until the task is cancelled.
    platform::MainTask startForegroundReclaim(std::optional<int32_t> pid);
    QCoro::Task<void> settleCompatibilityApps(const CaptureStartRun& run, const OwnedDisplayStart& owned);
    QCoro::Task<void> routeOwnedDisplay(CaptureStartRun& run);
    bool startStillValid(const CaptureStartRun& run, bool yieldCheck) const;
    // The source overflow baseline of an app layout that must stay whole,
    // its owner and the canvas plan that preserves the source
    // (CaptureControllerOverflowBaseline.cpp).
    QCoro::Task<void> takeOverflowBaseline(CaptureStartRun& run);
    CaptureStartupOwnerProof originalLayoutProof(const CaptureStartRun& run,
                                                 const SourceOverflowBaseline::Binding& binding) const;
    void planSourcePreservingCanvas(const CaptureStartRun& run);
    // The window of that process start is a member of exactly `space`.
    static bool windowOnlyOnSpace(int32_t pid, uint64_t birth, uint32_t window, uint64_t space);
    // The readiness stage's reading and judgment of a required app layout.
    ActiveCanvasLayout startupLayout(const CaptureStartRun& run, const platform::Rect& viewport);
    void requireLayoutOwnerInFront(const CaptureStartRun& run, uint64_t currentSpace) const;
    // The layout is the bound fullscreen source's, or else the recorded owner's.
    void requireLayoutOwnedByStart(const CaptureStartRun& run, const ActiveCanvasLayout& layout) const;
    // The bound fullscreen source observed again, whole on its display.
    NativeFullscreenObservation observeBoundSource(const CaptureStartRun& run);
    // Readiness (CaptureControllerReadiness.cpp).
    using ReadinessValue = CaptureStartupValue<platform::CaptureDisplay>;
    QCoro::Task<ReadinessValue> readReadiness(CaptureStartRun& run);
    CaptureStartupOwnerProof startupProof(const CaptureStartRun& run);
    QCoro::Task<CaptureStartupSample<CaptureStartupGeometry, ReadinessValue>> readinessSample(const CaptureStartRun& run);
    bool confirmExactFrame(const CaptureStartRun& run, const CaptureStartupGeometry& geometry);
    // The stream start (CaptureControllerStreamStart.cpp).
    QCoro::Task<void> startStream(const CaptureStartRun& run, const ReadinessValue& value);
    platform::CaptureStreamConfiguration streamConfiguration(const ReadinessValue& value);
    int64_t applyFirstFrameRate();
    std::shared_ptr<Stream> createStream(uint32_t display, const platform::CaptureStreamConfiguration& configuration);
    void startLayoutMonitor(CaptureStream& owner, int64_t generation, uint32_t display);
    // One tick of the capture's periodic layout check (CaptureControllerCompatibility.cpp)
    // on `display`, for the capture of `generation` streaming `stream`:
    // discovery, then a key frame and `layoutChanged` when the windows may
    // have changed. Skipped while another layout step runs or the arrangement
    // gave way to the local user; throws what discovery throws
    // (CancellationError once the capture moved on).
    QCoro::Task<void> refreshLayout(uint32_t display, int64_t generation, std::shared_ptr<Stream> stream);
    static QCoro::Task<void> watchLayout(std::weak_ptr<CaptureController*> alive, int64_t generation,
                                         std::weak_ptr<Stream> watched, uint32_t display, platform::CancellationToken token);
    // The controller while the capture of `generation` still streams `watched`.
    static CaptureController* layoutMonitorOwner(const std::weak_ptr<CaptureController*>& alive, int64_t generation,
                                                 const std::weak_ptr<Stream>& watched);

    // The frame rate of the video path, read behind the video queue's work.
    int64_t frameRate();
    void streamDidOutputScreen(Stream& stream, const platform::CaptureSample& sample);
    void submitLatestFrame(Stream& stream, const platform::CaptureSample& sample, MediaTime pts, double host, int64_t inFlight);
    // Encodes the held frame at `pts` (the time of `sample`), offering it to
    // the matched recorder first; whether the encoder took it (false when
    // encoding threw).
    bool encodeLatestFrame(Stream& stream, const platform::CaptureSample& sample, MediaTime pts);
    // Recomputes the frame rate from every cap (also how the start chooses the first one).
    void applyFrameRate();
    void setFrameRate(int64_t rate);
    // The frame rate every cap in force allows now.
    int64_t chooseFrameRate();
    void runNextRateUpdate();
    // On the video queue: the encoder takes its new rates; a failure is
    // reported while `stream` (the one current when asked) still is.
    void applyEncoderRate(const std::shared_ptr<Stream>& stream);
    void onMain(const Stream& stream, std::function<void()> work);
    void report(const std::string& text);
    bool isCurrent(const Stream* stream) const;
    // Native desktops.
    bool streamRunning() const { return streamSlot_.current() != nullptr; }
    bool hasArgument(const std::string& argument) const;
    // Installs the local and global input monitors unless some are installed
    // already; the claim holds the pair this call installed, and its end
    // removes it (nothing is held over monitors another operation installed).
    LocalInputWatch::Claim watchLocalArrangementInput();
    void noteLocalInput(int32_t type);
    // The automatic arrangement at a capture start on `display`, for the start
    // that took input epoch `epoch`; nothing when that epoch or the start is
    // gone. The session's and the storage's errors are thrown; MacError
    // (startRoutingChangedText) when another display is managed.
    QCoro::Task<void> distributeNativeSpaces(uint32_t display, uint64_t epoch, StillValid stillValid);
    // The session of `display`, adopting the owned-display session or
    // creating one on a new run when there is none; MacError
    // (startRoutingChangedText) for another display than the managed one.
    std::shared_ptr<NativeSpacesSession> managedNativeSession(uint32_t display);
    void clearNativeSpacesSession();
    std::string arrangedStatus(const NativeSpacesSession& session, const char* completeTail) const;
    QCoro::Task<void> runLocalArrangement(int64_t generation, StillValid stillValid,
                                          std::optional<ReviewedDesktopAdmission> admission, platform::CancellationToken task);
    std::vector<std::shared_ptr<NativeSpacesSession>> sessionsToRestore(bool recoverHistorical) const;
    NativeCreateReview createReview() const;
    void requireReviewAllowed(const StillValid& stillValid) const;
    // A read of a sample queue's state from the main thread, behind the queue's work.
    template <typename Result>
    static Result onQueue(platform::SerialQueue& queue, const std::function<Result()>& read) {
        if (queue.isCurrent()) return read();
        std::packaged_task<Result()> task(read);
        auto result = task.get_future();
        queue.async([&task] { task(); });
        return result.get();
    }
    template <typename Result>
    Result onVideoQueue(const std::function<Result()>& read) {
        return onQueue(videoQueue_, read);
    }

    // The controller's activities (CaptureControllerActivities.cpp): the one
    // list every idle check reads.
    CaptureActivities activitiesInProgress() const;
    // Nothing in progress but what `ignored` names.
    bool idleIgnoring(CaptureActivities ignored) const { return activitiesInProgress().without(ignored).empty(); }
    // Idle under `generation`: no stream, private display, stream kept for a
    // later stop, Spaces task or pending fullscreen return
    // (CaptureControllerHeldRetirement.cpp).
    bool idleForRetirement(int64_t generation) const;

    // A native-fullscreen original state and the private display both remain.
    bool nativeFullscreenCleanupPending() const { return fullscreenSource_.original() && virtual_; }
    // A stream whose stop is not proven yet, kept for the next stop.
    std::shared_ptr<Stream> retainedStreamForStop() const { return streamSlot_.keptForStop(); }

    // What the fullscreen path of the cleanup reaches of the capture.
    int64_t cleanupGeneration() const override { return generation_; }
    const std::shared_ptr<VTDesktopAdapter>& cleanupAdapter() const override { return virtual_; }
    void forgetCleanupAdapter() override { virtual_.reset(); }
    WindowLayoutController& cleanupWindows() override { return windows_; }
    void enterCleanupStage(CaptureCleanupStage stage) override { setCleanupStage(stage); }
    void noteCleanupEvent(int64_t arg0, int64_t event) override { noteDiagnosticEvent(11, 0, arg0, event); }
    bool reclaimCleanupForeground(int32_t pid) override { return reclaimFromCompatibilityApp(pid); }
    QCoro::Task<void> returnSourceDuringTeardown(int64_t generation, const NativeFullscreenTeardownJournal* teardown) override {
        return finishFullscreenReturn(generation, teardown);
    }
    // The cleanup run (CaptureControllerCleanup.cpp and the files it names).
    QCoro::Task<void> performCaptureStop(CaptureStopRequest request);
    QCoro::Task<void> cleanupAfterInputWatch(CaptureStopRequest request, CaptureCleanupRun& run);
    void beginLocalInputWatch(CaptureCleanupRun& run);
    void finishLocalInputWatch(CaptureCleanupRun& run);
    [[noreturn]] void holdCapture(std::exception_ptr error);
    [[noreturn]] void holdAudio(std::exception_ptr error);
    void setCleanupStage(CaptureCleanupStage stage) { cleanupEvidence_->enter(stage); }
    CaptureCleanupDesktops ownCleanupDesktops();
    // CapCut in the cleanup (CaptureControllerCapCutStop.cpp): whether the
    // run observes an exit made before the display changed (and keeps the
    // start's input monitors for it), the refresh's validity check, the leave
    // before and the restore after the display stages, the CapCut failure ending.
    void decideCapCutExitObservation(CaptureCleanupRun& run);
    bool capCutCleanupValid(const CaptureCleanupRun& run);
    QCoro::Task<void> leaveCapCutBeforeDisplayRestore(CaptureCleanupRun& run);
    QCoro::Task<void> restoreCapCutAfterDisplayRestore(CaptureCleanupRun& run);
    [[noreturn]] void endWithCapCutFailure(CaptureCleanupRun& run, std::exception_ptr failure);
    // Nothing of the capture is left but the CapCut refresh: no private
    // display, stream, stream kept for a stop, owned-display session or
    // fullscreen return still to finish.
    bool capCutCleanupReleased() const;
    // Forgets the source display's geometry once the private display is gone.
    void forgetSourceGeometry();
    // The released CapCut final restoration (CaptureControllerCapCutRelease.cpp).
    // The first cleanup of a stop flight: the observation alone when the
    // held failure is the refresh's and its final restoration can be
    // observed, else the whole cleanup run.
    QCoro::Task<void> runStopCleanup(CaptureStopRequest request);
    // Up to three more observations of a hold left by a released refresh.
    QCoro::Task<void> retryReleasedCapCutHold(bool keepLocalAudioMuted);
    QCoro::Task<void> observeReleasedCapCutAfterAudio(CaptureStopRequest request,
                                                      std::shared_ptr<CapCutFullscreenRefresh> refresh);
    // Proves CapCut's final state once the display is back and nothing else
    // of the capture is left, and forgets the refresh.
    QCoro::Task<void> observeReleasedCapCutFinalRestoration(std::shared_ptr<CapCutFullscreenRefresh> refresh,
                                                            bool keepLocalAudioMuted);
    // The refresh is not finished and its final restoration can be or was observed.
    static bool finalRestorationInView(const CapCutFullscreenRefresh& refresh);
    // Stage "stop-stream" (CaptureControllerCleanupStream.cpp); never throws.
    QCoro::Task<void> stopStreamStage(CaptureStopRequest request, CaptureCleanupRun& run);
    // Both leave what could not be proven in `run.streamStopFailure`.
    QCoro::Task<void> stopOrDrain(std::shared_ptr<CaptureStream> owner, std::optional<Binding> binding,
                                  CaptureStopRequest request, CaptureCleanupRun& run);
    QCoro::Task<void> drainRetained(std::shared_ptr<CaptureStream> owner, Binding binding, CaptureCleanupRun& run);
    // The capture's background tasks end before any desktop is touched.
    static QCoro::Task<void> awaitBackgroundEnds(std::optional<NativeSpacesTask> arrangement,
                                                 std::optional<platform::MainTask> diagnosticMonitor,
                                                 std::optional<platform::MainTask> layoutMonitor);
    void retireLocalAudioUnlessKept(CaptureStopRequest request);
    // The display stages (CaptureControllerCleanupDisplay.cpp).
    QCoro::Task<void> restoreGestureWindowsAtStop();
    QCoro::Task<void> restoreNormalDisplay(int64_t stopGeneration);
    QCoro::Task<void> closeVirtualDisplay(bool& displayClosed);
    // The owned-display finish: a record never observed is cancelled, an
    // observed one closed with the release proof of its physical display.
    // Throws (and keeps the record) when neither can be proven.
    void finishOwnedDisplay();
    NativeOwnedDisplayRelease releaseProof(const CaptureOwnedDisplay& owned) const;
    void completeCleanup();
    // The fullscreen source's return (CaptureControllerFullscreenReturn.cpp).
    // Pre-display: the way back captured from the navigation token, else
    // from an adaptation interrupted before its navigation; throws what the
    // session's capture of an interrupted return throws.
    void captureFullscreenReturnAtStop(const CaptureCleanupRun& run);
    std::optional<PendingFullscreenReturn> interruptedFullscreenReturn(const CaptureCleanupRun& run);
    // Pre-display: a private display prepared but never created is
    // forgotten, its owned-display record cancelled while it was never armed;
    // holds (MacError) when the preparation may have taken effect.
    void forgetUncreatedOwnedDisplay();
    // After the physical display is back: the pending return made under the
    // current local authority (refreshed, or dropped when local input since
    // permits it), or a hold. `displayTeardown` is the run's teardown
    // journal when the fullscreen teardown calls it.
    QCoro::Task<void> finishFullscreenReturn(int64_t generation, const NativeFullscreenTeardownJournal* displayTeardown);
    // The held-failure ending of a stop.
    QCoro::Task<void> endHeldStop();
    // Diagnostics.
    // The numeric failure record of `error` at `stage`.
    nlohmann::json numericFailure(const std::exception_ptr& error, int64_t stage);
    // A failed cleanup: publishes it and keeps its cleanup diagnostic.
    void retainCleanupDiagnostic(const std::exception_ptr& error);
    void storeAndHandOver(const std::string& key, const nlohmann::json& section);
    std::optional<RemoteDiagnosticIncident> makeIncident(const char* type, const nlohmann::json& section) const;
    void handOver(const std::string& key);
    void writeFailureFile(const nlohmann::json& record, const char* kind) const;
    void noteTeardownEvidence(const std::exception_ptr& error);
    nlohmann::json displayNumeric() const;
    nlohmann::json buildCleanupDiagnostic(const std::exception_ptr& error) const;

    VideoEncoder encoder_;
    AudioEncoder audio_;
    CapturePipelineEvidence pipelineEvidence_;
    VideoStatsLog videoStats_;
    LocalAudioGuard localAudio_;
    WindowLayoutController windows_;
    CaptureFrameStatusCounter frameStatusCounter_;

    // The running stream's owner, read by the sample queues too; made by each
    // stream start, let go by the stop that proves the stream stopped.
    CaptureStreamSlot streamSlot_;

    // Main thread.
    int64_t generation_ = 0;
    CaptureRateState rates_;
    bool nativeSpacesMode_ = true;
    bool automaticNativeArrangement_ = false;
    std::string nativeSpacesStatus_ = arrangementUnavailableText;
    // The latest cleanup run's evidence; a run replaces it with its own.
    std::shared_ptr<CaptureCleanupEvidence> cleanupEvidence_ = std::make_shared<CaptureCleanupEvidence>();
    std::unique_ptr<CaptureStopCoordinator> stopCoordinator_;
    CaptureCleanupDesktops cleanupDesktops_;
    std::shared_ptr<VTDesktopAdapter> virtual_;
    CaptureFullscreenSource fullscreenSource_;
    // The geometry report's parts, each from the step that records it to the
    // one that ends it (see CaptureGeometry).
    CaptureGeometry geometry_;
    LayoutStepGate layoutSteps_;
    // The owned display's record, from its preparation at the start to the stop that ends it.
    std::optional<CaptureOwnedDisplay> ownedDisplay_;
    std::shared_ptr<NativeSpacesSession> nativeSpacesSession_;
    uint32_t nativeManagedDisplay_ = 0;
    // The local arrangement in progress: the token that cancels it and its end.
    std::optional<NativeSpacesTask> nativeSpacesTask_;
    // The owner's input monitors of the start, a local operation or a stop.
    LocalInputWatch inputWatch_;
    // The desktop fit checkpoint's inspection, from its beginning to its end.
    std::optional<LocalDesktopInspection> localDesktopInspection_;
    std::vector<std::string> processArguments_;
    // The park in force, from the park's beginning to its end.
    std::unique_ptr<CapturePark> park_;
    // The source overflow baseline of the capture, from the start that takes
    // it to the next stop or start.
    std::optional<CaptureSourceOverflow> sourceOverflow_;
    CaptureCapCutRefresh capCut_;
    // Numeric diagnostics.
    NumericDiagnosticTrail numericTrail_;
    platform::Uuid diagnosticFailureRun_ = platform::Uuid::random();
    std::map<std::string, RemoteDiagnosticIncident> remoteDiagnosticIncidents_;
    // The last start's evidence, from that start to the next one.
    CaptureStartEvidence startEvidence_;
    std::optional<nlohmann::json> cleanupDiagnostic_;
    bool lastRequestedVirtual_ = false;
    // Local capture diagnostics; the sampler publishes into the ring.
    CaptureDiagnosticRing diagnostics_;
    std::unique_ptr<CaptureContextSampler> diagnosticSampler_;
    void stopDiagnosticMonitor();
    CaptureContextSampler::DidRead diagnosticReadReport(int64_t generation, const std::shared_ptr<Stream>& stream);
    static QCoro::Task<void> monitorDiagnostics(std::weak_ptr<CaptureController*> alive, uint32_t display,
                                                std::weak_ptr<Stream> watched, int64_t generation,
                                                CaptureContextSampler::Token token, platform::CancellationToken cancel);
    // `owner`'s context monitor, cancelled, for a caller that awaits its end.
    std::optional<platform::MainTask> takeDiagnosticMonitor(CaptureStream* owner);

    // Video queue.
    CaptureVideoPath path_;

    // Main-thread work handed over from the queues holds this weakly.
    std::shared_ptr<CaptureController*> alive_;
    // Last: destroyed first, so blocks still queued run while the rest exists.
    platform::SerialQueue videoQueue_{"mac.capture.video"};
    platform::SerialQueue audioQueue_{"mac.capture.audio"};
};

}  // namespace vantoro
