// What the fullscreen path hands the display teardown: its validity check,
// the adapter's effects and confirmations, and the phase observations.
#include <chrono>

#include "native/App/capture/fullscreen/CaptureFullscreenCleanup.h"
#include "native/App/capture/fullscreen/CaptureFullscreenCleanupHost.h"
#include "native/App/capture/fullscreen/CaptureFullscreenSource.h"
#include "native/App/capture/stop/CaptureCleanupEvidence.h"
#include "native/App/diagnostics/DiagnosticErrorCode.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenReadValues.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenCaptureSource.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenPendingAXReadiness.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenResolverDiagnostic.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"
#include "platform/tasks/ScopeExit.h"

namespace vantoro {
namespace {

using Source = NativeFullscreenCaptureSource;
using SourceFailure = NativeFullscreenSourceFailure;

constexpr std::chrono::milliseconds kTeardownPause{100};
constexpr std::chrono::milliseconds kUnoccupiedPause{100};

Source::SourceReturn sourceReturn(bool pending) { return pending ? Source::SourceReturn::pending : Source::SourceReturn::none; }

}  // namespace

NativeFullscreenTeardown::Steps CaptureFullscreenCleanup::teardownSteps() {
    NativeFullscreenTeardown::Steps steps;
    steps.valid = [this] { return cleanupValid(); };
    steps.normalizedConfirmed = [this] { confirmPhase(1, adapter_->confirmNativeRestoreGeometry()); };
    steps.splitConfirmed = [this] { confirmPhase(3, adapter_->confirmNativePhysicalRestore()); };
    steps.preimage = [this] { return ownedPreimage(); };
    steps.normalize = [this] {
        authority_.issue(1);
        if (!adapter_->normalizeNativeRestoreGeometry()) throw MacError::message(kNormalizeRefused);
    };
    steps.normalized = [this] {
        const bool pending = pendingSourceReturn_;
        return cleanupObservation(1, pending, [this, pending] {
            return Source::observeMirroredCleanup(original_.source, physical_, surface_, navigation_, sourceReturn(pending));
        });
    };
    steps.split = [this] {
        authority_.issue(3);
        if (!adapter_->restorePhysicalKeepingNativeSurface()) throw MacError::message(kSplitRefused);
    };
    steps.splitReady = [this] {
        const bool pending = pendingSourceReturn_;
        return cleanupObservation(2, pending, [this, pending] {
            return Source::observeTeardown(original_.source, physical_, surface_, Source::TeardownStage::split, navigation_,
                                           sourceReturn(pending));
        });
    };
    steps.release = [this] { releaseSurface(); };
    steps.releasedReady = [this] { return releasedReady(); };
    steps.restoreSource = [this] { return capture_.returnSourceDuringTeardown(stopGeneration_, journal_.get()); };
    steps.final = [this] {
        return cleanupObservation(3, false, [this] {
            return Source::observeTeardown(original_.source, physical_, surface_, Source::TeardownStage::released, navigation_,
                                           Source::SourceReturn::none);
        });
    };
    steps.relinquishAfterNormalizationFailure = [this] { return relinquishAfterNormalizationFailure(); };
    steps.liveRoute = [this] {
        return std::optional<NativeFullscreenTeardown::Route>(
            NativeFullscreenTeardown::Route{navigation_.returnsOriginalSource, pendingSourceReturn_});
    };
    steps.pause = [] { return platform::Clock::current().pause(kTeardownPause); };
    return steps;
}

bool CaptureFullscreenCleanup::cleanupValid() {
    if (capture_.cleanupGeneration() != stopGeneration_) {
        evidence_.noteAuthorityFailure(static_cast<int64_t>(AuthorityFailure::generation));
        return false;
    }
    if (!authorityHolds()) {
        evidence_.noteAuthorityFailure(static_cast<int64_t>(AuthorityFailure::display));
        return false;
    }
    if (pendingSourceReturn_ && capture_.cleanupWindows().interactionRevision() != inputEpoch_) giveUpSourceReturnAfterInput();
    if (displayOnly_) {
        const int64_t phase = adapter_->nativeRestorePhase();
        if (phase == 0) {
            try {
                Source::checkDisplayOnlyNavigation(original_.source, navigation_, physical_, surface_);
            } catch (...) {
                evidence_.noteAuthorityFailure(static_cast<int64_t>(AuthorityFailure::displayOnlyNavigation));
                return false;
            }
        } else if (phase <= 3) {
            const auto navigation = rereadNavigation();
            if (navigation && !navigation->returnsOriginalSource) navigation_ = *navigation;
        }
    }
    return true;
}

// The adapter and displays are the captured ones, and the adapter's phase
// is one the preimage handshake allows.
bool CaptureFullscreenCleanup::authorityHolds() {
    if (capture_.cleanupAdapter() != adapter_ || adapter_->physicalDisplayID() != physical_) return false;
    if (platform::DisplayServices::uuid(physical_) != physicalUUID_) return false;
    const int64_t phase = adapter_->nativeRestorePhase();
    // Past the split the private display is released and no longer checked.
    if (phase <= 3 && (adapter_->displayID() != surface_ || platform::DisplayServices::uuid(surface_) != virtualUUID_))
        return false;
    const bool ready = phase == 1   ? adapter_->nativeRestoreGeometryReady()
                       : phase == 3 ? adapter_->nativePhysicalRestoreReady()
                       : phase == 4 ? adapter_->nativeReleasedRestoreReady()
                                    : false;
    return authority_.validate(phase, adapter_->nativeFullscreenOwnedPreimageData(), ready);
}

// The owner touched the Mac while the source was still to be returned: the
// source's Space is no longer selected on their behalf.
void CaptureFullscreenCleanup::giveUpSourceReturnAfterInput() {
    dropPendingSourceReturn();
    note(Event::sourceReturnGivenUp, 0);
    auto navigation = rereadNavigation();
    if (!navigation || navigation->returnsOriginalSource) return;
    navigation->returnsOriginalSource = false;
    try {
        journal_->relinquishSourceAfterNormalize(*navigation);
    } catch (...) {
        // Past normalize the journal keeps its source-returning record, which
        // is the stricter one for a later review; a failed write leaves the
        // run held by its file. The cleanup stops returning the source either way.
    }
    navigation_ = *navigation;
    displayOnly_ = true;
}

void CaptureFullscreenCleanup::dropPendingSourceReturn() {
    pendingSourceReturn_ = false;
    source_.dropPendingReturn();
}

bool CaptureFullscreenCleanup::phaseReady(int64_t phase) const {
    switch (phase) {
        case 1: return adapter_->nativeRestoreGeometryReady();
        case 2: return adapter_->nativePhysicalRestoreReady();
        case 3: return adapter_->nativeReleasedRestoreReady();
        default: return false;
    }
}

bool CaptureFullscreenCleanup::restoringPhase() const {
    const int64_t phase = adapter_->nativeRestorePhase();
    return phase >= 1 && phase <= 3;
}

std::optional<NativeFullscreenObservation> CaptureFullscreenCleanup::cleanupObservation(
    int64_t phase, bool pendingReturn, const std::function<NativeFullscreenObservation()>& read) {
    evidence_.recordCleanupPhase(phase);
    if (!phaseReady(phase)) return std::nullopt;
    evidence_.forgetAccessibilityReads();
    NativeFullscreenResolverDiagnostic::beginCleanup(phase);
    // The resolver's numbers of this phase join the record however it ends.
    const platform::ScopeExit merge([this] {
        evidence_.recordResolverFields(NativeFullscreenResolverDiagnostic::cleanupFields());
        NativeFullscreenResolverDiagnostic::endCleanup();
    });
    try {
        return NativeFullscreenPendingAXReadiness::observe(
            sourceReturn(pendingReturn), [this] { return cleanupValid(); }, [this, &read] { return tolerantRead(read); },
            [this, phase] {
                return Source::pendingCleanupNumericObservation(
                    original_.source, physical_, surface_, navigation_,
                    phase == 2 ? Source::MirrorState::split : Source::MirrorState::mirrored);
            },
            [this](const NativeFullscreenObservation& observation) { evidence_.recordObservation(observation); },
            [this, phase] { return absorbUnavailable(phase); });
    } catch (...) {
        const auto failure = std::current_exception();
        if (!source_.leftFullScreen() || navigation_.returnsOriginalSource) {
            // A source still in full screen may be taken off its Space for a
            // moment by a compatibility app; the teardown reads again.
            if (restoringPhase() && SourceFailure::isChanged(failure) &&
                (pendingSourceReturn_ || capture_.reclaimCleanupForeground(navigation_.pid))) {
                return std::nullopt;
            }
            throw;
        }
        // The source left full screen and is not returned: only the display
        // is restored, against the state recorded at the start.
        note(Event::recordedOriginalObservation, DiagnosticErrorCode::of(failure).code);
        return NativeFullscreenObservation{original_.source, original_.frame, original_.viewport, false, false};
    }
}

NativeFullscreenObservation CaptureFullscreenCleanup::tolerantRead(const std::function<NativeFullscreenObservation()>& read) {
    std::exception_ptr failure;
    try {
        return read();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!pendingSourceReturn_ || !restoringPhase() || !SourceFailure::isChanged(failure)) std::rethrow_exception(failure);
    // The owner may have moved on while the source's Space is still to come back.
    const auto navigation = rereadNavigation();
    if (!navigation) std::rethrow_exception(failure);
    navigation_ = *navigation;
    note(Event::navigationReread, navigation->returnsOriginalSource ? 1 : 0);
    return read();
}

bool CaptureFullscreenCleanup::absorbUnavailable(int64_t phase) {
    if (!restoringPhase() || absorbAllowance_ <= 0) return false;
    --absorbAllowance_;
    note(Event::unavailableAbsorbed, phase);
    return true;
}

void CaptureFullscreenCleanup::confirmPhase(int64_t phase, bool adapterConfirmed) {
    if (!adapterConfirmed || !adapter_->nativeFullscreenOwnedPreimageMatches()) FullscreenReadValues::changed();
    const auto bytes = adapter_->nativeFullscreenOwnedPreimageData();
    if (!bytes) FullscreenReadValues::changed();
    authority_.confirmed(phase, *bytes, true);
}

std::string CaptureFullscreenCleanup::ownedPreimage() const {
    const auto bytes = adapter_->nativeFullscreenOwnedPreimageData();
    if (!bytes) FullscreenReadValues::changed();
    return *bytes;
}

void CaptureFullscreenCleanup::releaseSurface() {
    if (displayOnly_) {
        bool unoccupied = false;
        for (int check = 1; check <= kUnoccupiedChecks && !unoccupied; ++check) {
            const auto navigation = rereadNavigation();
            if (navigation && !navigation->returnsOriginalSource) navigation_ = *navigation;
            try {
                Source::requireUnoccupiedCleanupSurface(original_.source, navigation_, physical_, surface_);
                unoccupied = true;
            } catch (...) {
                // Windows may still be leaving the private display.
                if (check < kUnoccupiedChecks) platform::Clock::current().block(kUnoccupiedPause);
            }
        }
        if (!unoccupied) note(Event::surfaceStillOccupied, 0);
    }
    authority_.issue(4);
    if (!adapter_->releaseNativeRestoreSurface()) throw MacError::message(kReleaseRefused);
}

bool CaptureFullscreenCleanup::releasedReady() {
    const auto bytes = adapter_->nativeFullscreenOwnedPreimageData();
    if (!adapter_->nativeReleasedRestoreReady() || !bytes) return false;
    if (authority_.issued == 4 && authority_.phase != 4) authority_.confirmed(4, *bytes, true);
    return true;
}

bool CaptureFullscreenCleanup::relinquishAfterNormalizationFailure() {
    if (!navigation_.returnsOriginalSource || capture_.cleanupGeneration() != stopGeneration_ ||
        capture_.cleanupAdapter() != adapter_ || capture_.cleanupWindows().interactionRevision() != inputEpoch_ ||
        adapter_->nativeRestorePhase() != 1 || !adapter_->nativeRestoreGeometryReady()) {
        return false;
    }
    const auto navigation = Source::normalizedSourceLossNavigation(original_.source, physical_, surface_);
    journal_->relinquishSourceAfterNormalize(navigation);
    navigation_ = navigation;
    dropPendingSourceReturn();
    displayOnly_ = true;
    return true;
}

}  // namespace vantoro
