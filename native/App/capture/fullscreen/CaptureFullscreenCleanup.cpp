// The stages of the fullscreen path before the teardown runs, and the
// settling of the capture's fullscreen state after it was verified.
#include "native/App/capture/fullscreen/CaptureFullscreenCleanup.h"

#include <algorithm>
#include <chrono>

#include "native/App/capture/fullscreen/CaptureFullscreenCleanupHost.h"
#include "native/App/capture/fullscreen/CaptureFullscreenSource.h"
#include "native/App/capture/stop/CaptureCleanupEvidence.h"
#include "native/App/layout/WindowLayoutController.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/display/NativeMirrorDisplayRoute.h"
#include "native/SpacesRuntime/fullscreen/FullscreenCleanupRules.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeDisplayOnlyCleanupIdentity.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/model/NativeQualifiedStickyProvider.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"

namespace vantoro {
namespace {

using Source = NativeFullscreenCaptureSource;
using SourceFailure = NativeFullscreenSourceFailure;

constexpr std::chrono::milliseconds kObservationRetryPause{200};
constexpr std::chrono::milliseconds kPrejournalReadinessPause{100};

template <typename Error>
const Error* errorOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return &error;
    } catch (...) {
        return nullptr;
    }
}

double uptime() { return platform::Clock::current().uptimeSeconds(); }

}  // namespace

CaptureFullscreenCleanup::CaptureFullscreenCleanup(CaptureFullscreenCleanupHost& capture, CaptureFullscreenSource& source,
                                                   int64_t stopGeneration, CaptureCleanupEvidence& evidence)
    : capture_(capture), source_(source), stopGeneration_(stopGeneration), evidence_(evidence) {}

CaptureFullscreenCleanup::~CaptureFullscreenCleanup() = default;

QCoro::Task<void> CaptureFullscreenCleanup::run(std::shared_ptr<NativeSpacesSession> cleanupSession) {
    original_ = *source_.original();
    adapter_ = capture_.cleanupAdapter();
    proveOwnedDisplay();
    navigateCurrentOwner(cleanupSession);
    auto observing = observeBeforeJournal();
    co_await std::move(observing);
    auto tearing = runDisplayTeardown();
    co_await std::move(tearing);
    auto settling = settleVerifiedTeardown();
    co_await std::move(settling);
}

void CaptureFullscreenCleanup::proveOwnedDisplay() {
    physical_ = adapter_->physicalDisplayID();
    surface_ = adapter_->displayID();
    inputEpoch_ = capture_.cleanupWindows().interactionRevision();
    capture_.enterCleanupStage(CaptureCleanupStage::fullscreenOwnedDisplayProof);
    if (!adapter_->nativeFullscreenOwnedPreimageMatches() || !original_.mode) throw MacError::message(kOwnedDisplayChanged);
}

void CaptureFullscreenCleanup::navigateCurrentOwner(const std::shared_ptr<NativeSpacesSession>& cleanupSession) {
    capture_.enterCleanupStage(CaptureCleanupStage::fullscreenCurrentOwnerNavigation);
    navigation_ = Source::captureCleanupNavigation(original_.source, physical_, surface_);
    // The session is taken before a return the navigation gives up is dropped.
    const auto session = source_.pendingReturn() ? source_.pendingReturn()->session : cleanupSession;
    if (!navigation_.returnsOriginalSource) source_.dropPendingReturn();
    pendingSourceReturn_ = navigation_.returnsOriginalSource && source_.pendingReturn().has_value();
    displayOnly_ = !pendingSourceReturn_ && !navigation_.returnsOriginalSource;
    if (!session) throw MacError::message(kNoProvenance);
    const auto host = NativeQualifiedStickyProvider::currentHost();
    binding_.adapterID = original_.adapterID;
    binding_.source = original_.source;
    binding_.physical = physical_;
    binding_.virtualDisplay = surface_;
    binding_.generation = static_cast<uint64_t>(stopGeneration_);
    binding_.inputEpoch = inputEpoch_;
    binding_.frame = original_.frame;
    binding_.viewport = original_.viewport;
    binding_.mode = *original_.mode;
    binding_.osBuild = host.osBuild;
    binding_.sourceSHA256 = host.nativeSourceSHA256;
    binding_.ownedPreimage = adapter_->nativeFullscreenOwnedPreimageData().value_or("");
    binding_.navigation = navigation_;
    journal_ =
        std::make_unique<NativeFullscreenTeardownJournal>(session->directory(), binding_, SpaceWriterLock::acquireForTeardown);
    // Made here, before anything is observed, and kept while the stop is held.
    source_.teardown();
}

QCoro::Task<void> CaptureFullscreenCleanup::observeBeforeJournal() {
    capture_.enterCleanupStage(CaptureCleanupStage::fullscreenPrejournalSourceOrOwnerObservation);
    observationStart_ = uptime();
    for (;;) {
        std::exception_ptr failure;
        try {
            auto observing = observeOnce();
            co_await std::move(observing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) break;
        const bool restoreNotBegun = adapter_->nativeRestorePhase() == 0;
        const bool sameGeneration = capture_.cleanupGeneration() == stopGeneration_;
        const bool retryable = SourceFailure::isChanged(failure) || errorOf<FullscreenPrejournalReadiness::Failure>(failure);
        if (retryable && restoreNotBegun && sameGeneration && uptime() - observationStart_ < kObservationWindowSeconds) {
            note(Event::observationRetried, 0);
            auto pausing = platform::Clock::current().pause(kObservationRetryPause);
            co_await std::move(pausing);
            continue;
        }
        const int64_t reasons = (errorOf<SourceFailure>(failure) ? 1 : 0) | (restoreNotBegun ? 2 : 0) | (sameGeneration ? 4 : 0);
        note(Event::observationFailed, reasons);
        std::rethrow_exception(failure);
    }
    evidence_.clearAuthorityFailure();
}

QCoro::Task<void> CaptureFullscreenCleanup::observeOnce() {
    followCurrentSelection();
    if (source_.leftFullScreen()) co_return;
    // The physical display still shows the source's Space: it is read at once.
    if (navigation_.returnsOriginalSource || navigation_.space == original_.source.space) {
        Source::observeMirroredCleanup(original_.source, physical_, surface_, navigation_, Source::SourceReturn::none);
        co_return;
    }
    // Another owner in front, right after the route changed: a short series
    // of reads while the display binding stays the same.
    FullscreenPrejournalReadiness::Operations operations;
    operations.valid = [this] {
        return capture_.cleanupGeneration() == stopGeneration_ &&
               (displayOnly_ || capture_.cleanupWindows().interactionRevision() == inputEpoch_);
    };
    operations.proof = [this] { return decisiveBinding(); };
    operations.observe = [this] {
        return Source::observeMirroredCleanup(original_.source, physical_, surface_, navigation_, Source::SourceReturn::none);
    };
    operations.retryable = SourceFailure::isChanged;
    operations.pause = [] { return platform::Clock::current().pause(kPrejournalReadinessPause); };
    auto reading = FullscreenPrejournalReadiness::read(std::move(operations));
    co_await std::move(reading);
}

// The state the decisive binding stands on; re-checked once the window
// server was read.
void CaptureFullscreenCleanup::requireDecisiveState() {
    if (capture_.cleanupGeneration() != stopGeneration_) FullscreenReadValues::changed();
    if (!displayOnly_ && capture_.cleanupWindows().interactionRevision() != inputEpoch_) FullscreenReadValues::changed();
    if (capture_.cleanupAdapter() != adapter_ || adapter_->nativeRestorePhase() != 0 ||
        !adapter_->nativeFullscreenOwnedPreimageMatches())
        FullscreenReadValues::changed();
    const auto preimage = adapter_->nativeFullscreenOwnedPreimageData();
    if (!preimage || *preimage != binding_.ownedPreimage) FullscreenReadValues::changed();
    if (NativeSpacesSession::diagnosticProcessEpoch(original_.source.window.pid) != original_.source.window.processEpoch)
        FullscreenReadValues::changed();
}

FullscreenPrejournalReadiness::Binding CaptureFullscreenCleanup::decisiveBinding() {
    requireDecisiveState();
    const auto physicalUUID = platform::DisplayServices::uuid(physical_);
    const auto virtualUUID = platform::DisplayServices::uuid(surface_);
    if (!physicalUUID || !virtualUUID) FullscreenReadValues::changed();
    const auto route = FullscreenCleanupRules::readback(physical_, surface_);
    const uint32_t display =
        NativeMirrorDisplayRoute::resolve(physical_, surface_, surface_, route.first, route.second, std::nullopt);
    if (!(Source::captureCleanupNavigation(original_.source, physical_, surface_) == navigation_))
        FullscreenReadValues::changed();
    const NativeSpaceAdapter spaces(NativeSpacePolicy::disabled, std::nullopt);
    const auto raw = spaces.rawObservation({});
    const auto snapshot = FullscreenReadValues::snapshotOf(raw);
    if (!raw.twoCompletePasses) FullscreenReadValues::changed();
    const auto count = [&](uint64_t space, bool fullscreenOnly) {
        return std::count_if(raw.spaces.begin(), raw.spaces.end(), [&](const Space& candidate) {
            return candidate.id == space && candidate.display == display && !(fullscreenOnly && candidate.ordinary);
        });
    };
    if (count(original_.source.space, true) != 1 || count(navigation_.space, false) != 1) FullscreenReadValues::changed();
    if (!NativeDisplayOnlyCleanupIdentity::membersMatch(original_.source, snapshot)) FullscreenReadValues::changed();
    requireDecisiveState();
    if (!(Source::captureCleanupNavigation(original_.source, physical_, surface_) == navigation_))
        FullscreenReadValues::changed();
    return {display, *physicalUUID, *virtualUUID, binding_.ownedPreimage};
}

void CaptureFullscreenCleanup::followCurrentSelection() {
    const auto navigation = rereadNavigation();
    if (!navigation) return;
    if (pendingSourceReturn_) {
        if (navigation->returnsOriginalSource) {
            navigation_ = *navigation;
            return;
        }
        pendingSourceReturn_ = false;
        source_.dropPendingReturn();
    }
    navigation_ = *navigation;
    displayOnly_ = !navigation->returnsOriginalSource;
}

std::optional<NativeFullscreenCleanupNavigation> CaptureFullscreenCleanup::rereadNavigation() const {
    try {
        return Source::captureCleanupNavigation(original_.source, physical_, surface_);
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<void> CaptureFullscreenCleanup::runDisplayTeardown() {
    evidence_.clearAuthorityFailure();
    const auto physicalUUID = platform::DisplayServices::uuid(physical_);
    const auto virtualUUID = platform::DisplayServices::uuid(surface_);
    if (!physicalUUID || !virtualUUID) FullscreenReadValues::changed();
    physicalUUID_ = *physicalUUID;
    virtualUUID_ = *virtualUUID;
    authority_ = NativeFullscreenPreimageAuthority{0, binding_.ownedPreimage, std::nullopt, false};
    absorbAllowance_ = kAbsorbAllowance;
    capture_.enterCleanupStage(CaptureCleanupStage::fullscreenDurableDisplayTeardown);
    const NativeFullscreenTeardown::SourceReturn request{navigation_.returnsOriginalSource, pendingSourceReturn_};
    auto running = source_.teardown().run(original_, journal_.get(), request, teardownSteps());
    co_await std::move(running);
}

QCoro::Task<void> CaptureFullscreenCleanup::settleVerifiedTeardown() {
    adapter_->finishNativeRestore();
    if (adapter_->nativeRestorePhase() != 5) throw MacError::message(kMetadataHeld);
    const auto& verification = source_.teardown().finalVerification();
    const bool exactFrame = verification && verification->exactOriginalFrameVerified;
    nlohmann::ordered_json record;
    record["ownerSelectedSpace"] = navigation_.space;
    record["ownerNavigationPreserved"] = true;
    record["sourceLivenessVerified"] = navigation_.returnsOriginalSource;
    record["displayOnlyOwnerNavigationCleanup"] = !navigation_.returnsOriginalSource;
    record["originalSourceReturnRequested"] = pendingSourceReturn_;
    record["originalFullscreenFrameVerified"] = exactFrame;
    record["exactOriginalFrameVerified"] = exactFrame;
    record["validFullscreenGeometry"] = verification && verification->validFullscreenGeometry;
    const auto leftSource = source_.leftFullScreen() ? source_.windowID() : std::nullopt;
    capture_.forgetCleanupAdapter();
    source_.settleTeardown(std::move(record));
    // Windows the owner put in or out of full screen by gesture go back, the source included.
    if (capture_.cleanupWindows().gestureWindows() != WindowLayoutController::GestureWindows::undoAtStop) co_return;
    auto leaving = capture_.cleanupWindows().leaveGestureFullScreen(std::nullopt);
    co_await std::move(leaving);
    auto restoring = capture_.cleanupWindows().restoreGestureWindows(std::nullopt, leftSource);
    co_await std::move(restoring);
    auto returning = capture_.cleanupWindows().returnExitedToFullScreen();
    co_await std::move(returning);
}

void CaptureFullscreenCleanup::note(Event event, int64_t arg0) { capture_.noteCleanupEvent(arg0, static_cast<int64_t>(event)); }

}  // namespace vantoro
