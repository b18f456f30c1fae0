#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "native/App/fullscreen/FullscreenPrejournalReadiness.h"
#include "native/App/fullscreen/NativeFullscreenOriginalState.h"
#include "native/App/fullscreen/NativeFullscreenPreimageAuthority.h"
#include "native/App/fullscreen/NativeFullscreenTeardown.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenObservation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenCleanupNavigation.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"

namespace vantoro {

class CaptureCleanupEvidence;
class CaptureFullscreenCleanupHost;
class CaptureFullscreenSource;
class NativeFullscreenTeardownJournal;
class NativeSpacesSession;
class VTDesktopAdapter;

// The capture stop's path for a source that was an app in native full screen
// shown alone on the private display: prove the owned display is still the
// one the capture made, learn where the physical display stands and who is in
// front, observe that owner read-only before anything is journaled, then run
// the journaled display teardown with the effects and reads below, and settle
// the capture's fullscreen state once it is verified. Any failure holds the
// stop; what the teardown had journaled stays held by its file.
//
// One object per cleanup run; the teardown's operations share its cells (the
// navigation, the pending source return, the display-only flag, the preimage
// handshake and the absorb allowance). Main thread only.
class CaptureFullscreenCleanup {
public:
    static constexpr const char* kOwnedDisplayChanged = "The owned display state changed. Cleanup requires local review.";
    static constexpr const char* kNoProvenance = "Display cleanup provenance is unavailable.";
    static constexpr const char* kMetadataHeld = "Display cleanup metadata is still held.";
    static constexpr const char* kNormalizeRefused =
        "Original display geometry could not be prepared. The owned display was kept.";
    static constexpr const char* kSplitRefused = "Physical display restoration was not confirmed. The owned display was kept.";
    static constexpr const char* kReleaseRefused = "Owned display release was not admitted.";

    // The pre-journal observation is taken again for this long after its stage began.
    static constexpr double kObservationWindowSeconds = 5.0;
    // How many unavailable observations the three teardown phases may absorb.
    static constexpr int kAbsorbAllowance = 10;
    // Checks that the private display is empty before a display-only release.
    static constexpr int kUnoccupiedChecks = 15;

    // The diagnostic events of this path (trail stage 11).
    enum class Event : int64_t {
        surfaceStillOccupied = 7061,
        recordedOriginalObservation = 7062,
        sourceReturnGivenUp = 7064,
        observationRetried = 7065,
        observationFailed = 7066,
        navigationReread = 7067,
        unavailableAbsorbed = 7069,
    };

    // The values of "cleanupAuthorityFailure".
    enum class AuthorityFailure { generation = 1, display = 3, displayOnlyNavigation = 4 };

    // What the path observes goes into `evidence`, the cleanup run's; it
    // ends the parts of the capture's `source` that the teardown settles.
    CaptureFullscreenCleanup(CaptureFullscreenCleanupHost& capture, CaptureFullscreenSource& source, int64_t stopGeneration,
                             CaptureCleanupEvidence& evidence);
    ~CaptureFullscreenCleanup();
    CaptureFullscreenCleanup(const CaptureFullscreenCleanup&) = delete;
    CaptureFullscreenCleanup& operator=(const CaptureFullscreenCleanup&) = delete;

    // The four stages and, once verified, the settling of the capture's
    // fullscreen state. `cleanupSession` is the run's session (may be empty).
    QCoro::Task<void> run(std::shared_ptr<NativeSpacesSession> cleanupSession);

private:
    // The stages.
    void proveOwnedDisplay();
    void navigateCurrentOwner(const std::shared_ptr<NativeSpacesSession>& cleanupSession);
    QCoro::Task<void> observeBeforeJournal();
    QCoro::Task<void> observeOnce();
    QCoro::Task<void> runDisplayTeardown();
    QCoro::Task<void> settleVerifiedTeardown();

    // What the stages and the teardown's operations share.
    void followCurrentSelection();
    FullscreenPrejournalReadiness::Binding decisiveBinding();
    void requireDecisiveState();
    bool cleanupValid();
    bool authorityHolds();
    void giveUpSourceReturnAfterInput();
    std::optional<NativeFullscreenObservation> cleanupObservation(int64_t phase, bool pendingReturn,
                                                                  const std::function<NativeFullscreenObservation()>& read);
    NativeFullscreenObservation tolerantRead(const std::function<NativeFullscreenObservation()>& read);
    bool absorbUnavailable(int64_t phase);
    bool phaseReady(int64_t phase) const;
    bool restoringPhase() const;
    // The teardown's operations.
    NativeFullscreenTeardown::Steps teardownSteps();
    void confirmPhase(int64_t phase, bool adapterConfirmed);
    std::string ownedPreimage() const;
    void releaseSurface();
    bool releasedReady();
    bool relinquishAfterNormalizationFailure();
    void dropPendingSourceReturn();
    void note(Event event, int64_t arg0);
    std::optional<NativeFullscreenCleanupNavigation> rereadNavigation() const;

    CaptureFullscreenCleanupHost& capture_;
    CaptureFullscreenSource& source_;
    const int64_t stopGeneration_;
    CaptureCleanupEvidence& evidence_;
    std::shared_ptr<VTDesktopAdapter> adapter_;
    NativeFullscreenOriginalState original_;
    uint32_t physical_ = 0;
    uint32_t surface_ = 0;
    uint64_t inputEpoch_ = 0;
    std::string physicalUUID_;
    std::string virtualUUID_;
    NativeFullscreenTeardownBinding binding_;
    std::unique_ptr<NativeFullscreenTeardownJournal> journal_;
    // The shared cells.
    NativeFullscreenCleanupNavigation navigation_;
    bool pendingSourceReturn_ = false;
    bool displayOnly_ = false;
    NativeFullscreenPreimageAuthority authority_;
    int absorbAllowance_ = kAbsorbAllowance;
    double observationStart_ = 0;
};

}  // namespace vantoro
