#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/adapter/NativeFullscreenPreservationPhase.h"
#include "native/SpacesRuntime/adapter/NativeSpacePolicy.h"
#include "native/SpacesRuntime/operations/ExistingDesktopPreview.h"
#include "native/SpacesRuntime/operations/LocalReviewedDesktopAdmission.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenAdaptationPreparation.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenNavigationToken.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenReturnPlan.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/operations/NativeDiagnosticFrameTarget.h"
#include "native/SpacesRuntime/model/ReviewedPosition.h"
#include "native/SpacesRuntime/operations/SingletonAllocationRequest.h"
#include "native/SpacesRuntime/session/RestoreRouting.h"
#include "native/SpacesRuntime/session/SessionActivity.h"
#include "native/SpacesRuntime/session/SessionAllocationState.h"
#include "platform/encoding/Uuid.h"

namespace vantoro {

class NativeFullscreenTeardownJournal;

// The controller of one Spaces run: one object per run directory, owning the
// run's adapter (the only path to the window server) and its journal. Every
// desktop effect the application's own logic makes is one of its operations;
// each is journaled before it is dispatched and settled only by proof.
//
// A session created over a new run starts free; one opened over a run that
// already had a journal starts held (`awaitingReview`) until an operation
// that may clear it does. Its state lives in memory only: what must survive a
// crash is in the run's journals. Destroying it writes nothing and holds no
// lock (locks never outlive an operation).
//
// The operations are implemented by area: the owned-display hold in
// NativeSpacesSessionOwnedDisplay.cpp, the read-outs in
// NativeSpacesSessionReadouts.cpp, the existing-window move in
// NativeSpacesSessionExistingMove.cpp (over ExistingWindowMove), the
// recovery move in NativeSpacesSessionLocalRecovery.cpp (over
// LocalRecoveryMove), the
// settling of an unknown create in NativeSpacesSessionCreateReview.cpp, the
// calibration statics in NativeSpacesSessionCalibration.cpp; the allocation
// in allocation/NativeSpacesSessionAllocation.cpp (over NativeSpaceAllocation),
// the tiling in allocation/NativeSpacesSessionTiling.cpp (over
// NativeAllDesktopTiling and NativeCurrentSpaceTiling) and the local
// arrangement in allocation/NativeSpacesSessionLocalArrangement.cpp; the
// restore in NativeSpacesSessionRestore.cpp (over SessionRestore); the
// fullscreen source's preservation and the refresh of its return plan in
// NativeSpacesSessionFullscreen.cpp, the return's capture and restore in
// NativeSpacesSessionFullscreenReturn.cpp.
class NativeSpacesSession {
public:
    // Supplies the evidence recorded with a planned desktop creation.
    using ProspectiveCreateProvider = std::function<ProspectiveCreateEvidence(const Snapshot&, const std::set<Window>&)>;
    using FrameReadback = std::function<Rect(const Window&)>;
    // The local user's authority now; nothing once it is no longer valid.
    using LocalAuthority = std::function<std::optional<LocalSpaceAuthority>()>;
    // Whether a request comes from the local user's own action at the Mac.
    enum class LocalAction { notAuthorized, authorized };
    // The caller's authority now, read afresh at every check.
    using AuthorityRead = std::function<Authority()>;

    // Opens (or creates) the run's journal; its errors are passed on and no
    // session exists. Without a provider, allocation qualifies sticky windows
    // itself.
    NativeSpacesSession(std::filesystem::path directory, NativeSpacePolicy policy, ProspectiveCreateProvider provider = {});
    NativeSpacesSession(const NativeSpacesSession&) = delete;
    NativeSpacesSession& operator=(const NativeSpacesSession&) = delete;

    bool complete() const { return complete_; }
    bool awaitingReview() const { return awaitingReview_; }
    int64_t excludedWindows() const { return excludedWindows_; }
    int64_t actionableWindowCount() const { return actionableWindowCount_; }
    const std::filesystem::path& directory() const { return directory_; }

    // --- The owned-display hold ---
    //
    // The record of the private virtual display this process is about to own:
    // prepared on a new run, armed right before the display is requested,
    // observed once created, finished after its release proof, or cancelled
    // when it was never requested. Only this session, in the process that
    // prepared it, may drive the record (a new process over the run cannot,
    // and only a retirement settles it). Refusals are JournalError cases.

    void prepareOwnedDisplay(const NativeOwnedDisplayBinding& binding);
    // Repeating it on an armed record writes nothing.
    void armOwnedDisplay();
    void observeOwnedDisplay(uint32_t surface, const std::string& uuid, const std::string& preimage);
    void finishOwnedDisplay(const NativeOwnedDisplayRelease& release);
    void cancelUnarmedOwnedDisplay();
    // Cancels a prepared, unarmed record; false when there is none or it is armed.
    bool cancelPreparedOwnedDisplayIfUnarmed();

    // --- Moving one existing window (the one effect of a fresh run) ---

    // A census of the display to choose from. NativeSpaceFailure::unknown
    // unless the run is fresh and idle; unsupported without an admission
    // observation.
    ExistingDesktopPreview previewExistingMove(uint32_t display);
    // Moves `window` to the desktop `target` as chosen from `preview`, under
    // the local authority, and proves it. NativeSpaceFailure::setupNotDispatched
    // when the bridge refused before sending (the run then accepts nothing
    // more); any other failure after the dispatch leaves the intent unknown
    // and the session awaiting review.
    QCoro::Task<void> moveExisting(ExistingDesktopPreview preview, Window window, uint64_t target, LocalAuthority localAuthority,
                                   platform::CancellationToken cancellation = {});
    // After a failed move: nothing durable was prepared, in memory or on disk,
    // and the session may be forgotten.
    bool canDiscardEmptyMoveAttempt() const;
    // The bridge's result of the last dispatched move.
    const std::optional<NativeSpaceAdapter::MoveResult>& lastMoveResult() const { return adapter_->lastMoveResult(); }

    // --- The recovery move (the one effect of a local recovery child run) ---

    // Puts the reviewed window back from `move.from` to `move.to` under the
    // caller's authority, at most one dispatch, and proves it; on return the
    // child's move is confirmed and relinquished and the session complete.
    // NativeSpaceFailure::cancelled unless the session is idle over a journal
    // it has just created; a failure after the move was marked unknown leaves
    // it unknown (with how far its dispatch got) and the session awaiting review.
    QCoro::Task<void> moveForLocalRecovery(FreshLocalRestoreMove move, LocalRecoverySpaceBinding reviewedSpaces,
                                           LocalAuthority localAuthority, platform::CancellationToken cancellation = {});

    // --- Allocation: spreading an app's windows over desktops ---

    // Spreads the actionable windows of `display` so that no desktop holds
    // more than two: creates the desktops needed through Mission Control and
    // moves the surplus windows onto them, each effect journaled and proven,
    // then closes Mission Control and returns the display to the desktop it
    // started on. Refused (NativeSpaceFailure::unknown) while the session is
    // busy, held or has history; an effect left unproven holds the session.
    QCoro::Task<void> arrange(uint32_t display, AuthorityRead authority, platform::CancellationToken cancellation = {});
    // The arrangement the local user asks for at the Mac: the allocation and
    // then the tiling of every desktop, both under the local authority (read
    // afresh at every check; none is no lease). Their errors pass unchanged.
    QCoro::Task<void> arrangeLocal(uint32_t display, LocalAuthority localAuthority,
                                   platform::CancellationToken cancellation = {});
    // arrangeLocal() admitted only for the plan the user reviewed: the
    // desktop and windows shown (checked once after the census), their frames
    // when given (within 3 points), and at most `reviewed.authorisedCreates`
    // new desktops over the allocation and every singleton allocation of its
    // tiling (NativeSpaceFailure::capacity before the create beyond them is
    // journaled). NativeSpaceFailure::cancelled, changing nothing, while the
    // session runs, while another reviewed plan runs, or for a count outside
    // 0...24. The plan is forgotten on every way out.
    QCoro::Task<void> arrangeLocalReviewedPlan(uint32_t display, LocalReviewedDesktopAdmission reviewed,
                                               std::optional<std::map<Window, FrameBox>> expectedFrames,
                                               LocalAuthority localAuthority, platform::CancellationToken cancellation = {});

    // --- Tiling ---

    // Tiles the allocated windows on every desktop of `display`, at most two
    // to a desktop, through the session's all-desktop fit (built by the first
    // call and kept for the session's life; later calls refit it). Windows
    // that need a desktop of their own get one from a singleton allocation
    // before the fit continues. NativeSpaceFailure::unknown, changing
    // nothing, while the session runs, before an allocation completed or
    // while it awaits review; once the fit exists every failure leaves the
    // session awaiting review.
    QCoro::Task<void> tileAllDesktops(uint32_t display, AuthorityRead authority, platform::CancellationToken cancellation = {});
    // Tiles the at most two windows alone on the display's current desktop
    // under the writer lock (NativeCurrentSpaceTiling); returns quietly while
    // the session is busy, incomplete or held.
    QCoro::Task<void> tileCurrentSpace(uint32_t display, AuthorityRead authority, platform::CancellationToken cancellation = {});
    // The all-desktop fit has already put its own frames back (from its
    // restore before a singleton allocation until its continuation succeeds).
    bool allDesktopFitRestored() const { return allocation_.allDesktopFitRestored; }

    // --- Settling an unknown desktop creation at the Mac ---
    //
    // A create whose outcome was never proven holds the run until the local
    // user either proves it (one new desktop on its display, every known
    // window where it was) or gives it up, which records what differs. The
    // previews change nothing; the recordings take the writer lock, need a
    // local action and an unchanged local authority, and leave the session
    // free again.

    // The run's one unknown create a review may settle (the journal's errors otherwise).
    Intent eligibleLocalCreateReview() const;
    LocalCreateAbandonment previewLocalCreateAbandonment(const LocalSpaceAuthority& local);
    LocalCreateReview previewLocalCreateReview(const LocalSpaceAuthority& local);
    // NativeSpaceFailure::identityChanged when the eligible create is no
    // longer `expectedIntent`.
    QCoro::Task<LocalCreateAbandonment> abandonLocalCreate(platform::Uuid expectedIntent, LocalAction action,
                                                           LocalAuthority localAuthority,
                                                           platform::CancellationToken cancellation = {});
    // NativeSpaceFailure::identityChanged when the desktop no longer reads as
    // in `expected`.
    QCoro::Task<LocalCreateReview> acknowledgeLocalCreateReview(LocalCreateReview expected, LocalAction action,
                                                                LocalAuthority localAuthority,
                                                                platform::CancellationToken cancellation = {});

    // --- Restore ---

    // Undoes what the run did to the desktop: the all-desktop fit's frames,
    // then every frame the run changed and every window it moved, newest
    // first, each a journaled effect proven before it is recorded, under the
    // writer lock and the local authority, which counts for 120 seconds at
    // most. Refused while anything of the run holds for review
    // (JournalError::recoveryOnly) and, changing nothing, without a local
    // action or authority or while the session runs
    // (NativeSpaceFailure::cancelled). Returns normally when every phase
    // completed; `awaitingReview` then says whether anything is still held.
    // Over a run holding only the owned-display record it restores nothing
    // and makes the session complete, provided the hold is its own.
    QCoro::Task<void> restore(LocalAction action, LocalAuthority localAuthority, RestoreRouting routing = RestoreRouting::direct(),
                              platform::CancellationToken cancellation = {});
    // What a restore awaits right before each of its effects: the caller's
    // check twice, 1 ms apart, with `valid` holding around it
    // (NativeSpaceFailure::cancelled otherwise); nothing without a check.
    static QCoro::Task<void> revalidateBeforeRestoreEffect(RestoreRouting::BeforeEffect beforeEffect, std::function<bool()> valid,
                                                           platform::CancellationToken cancellation = {});

    // The one-shot correction after a reviewed partial restore: puts the
    // reviewed window back at its frame intent's original position, pinned to
    // the journal, desktop and display the reviewer saw
    // (ReviewedPositionCorrection). JournalError::invalidProof, writing
    // nothing, when anything differs from the review.
    QCoro::Task<void> correctReviewedPartialPosition(ReviewedPosition reviewed, LocalAuthority localAuthority,
                                                     platform::CancellationToken cancellation = {});

    // --- Read-outs (no lock, no gate, no change) ---

    // A census of the desktop and the current frame of each window.
    std::pair<Snapshot, std::map<Window, FrameBox>> localRestorationObservation(const std::set<Window>& windows);
    // A reusable frame reader over this session's adapter; it keeps the
    // adapter alive.
    FrameReadback localFrameReadback() const;
    // The newest frame targets the journal still holds on `space` (at most two).
    std::vector<NativeDiagnosticFrameTarget> diagnosticFrameTargets(uint64_t space) const;

    // --- Statics ---

    // The gate before automatic desktop setup: OwnedStickyCalibrationFailure
    // cleanupRequired while a calibration child runs or one ended uncleanly.
    static void requireAutomaticSetupReady();
    // A process's birth in microseconds, 0 when unknown: how the application
    // pins a process identity.
    static uint64_t diagnosticProcessEpoch(int32_t pid);
    // Under the writer lock and with a read-only adapter, qualifies sticky
    // windows for `display` once (the cached qualification, or a calibration
    // child) and returns the evidence as sorted-key JSON: "display",
    // "source" ("cache" or "child"), "qualification", "qualificationSHA256"
    // and "child" (the child's evidence, null from the cache).
    static QCoro::Task<std::string> probeOwnedStickyCalibration(uint32_t display);
    // The last calibration child's evidence, nothing when there is none.
    static std::optional<std::string> ownedStickyCalibrationDiagnosticEvidence();
    // The body of the calibration child process (OwnedStickyCalibrationChild);
    // returns its exit status.
    static int runOwnedStickyCalibrationChild();

    // --- The native fullscreen source of a capture on the private display ---
    using PreservationReport = std::function<void(NativeFullscreenPreservationPhase)>;
    // Makes the private display `virtualDisplay` (mirrored by `physical`)
    // show the source's fullscreen Space after its `adaptationOrdinal`th
    // adaptation, journaled in the run's "fullscreen-source-navigation.json"
    // and proven; the token names the confirmed record. A repeat with the
    // same generation and ordinal returns the same token and writes nothing.
    // Under the writer lock with a 10-second deadline; a record left
    // "unknown" puts the session into awaiting review.
    QCoro::Task<NativeFullscreenNavigationToken> preserveFullscreenSource(NativeFullscreenSource source, uint32_t physical,
                                                                           uint32_t virtualDisplay, uint32_t captured,
                                                                           uint8_t adaptationOrdinal, AuthorityRead authority,
                                                                           PreservationReport diagnose,
                                                                           platform::CancellationToken cancellation = {});
    // Whether the pending return of `plan` may be dropped with no desktop effect.
    bool canDiscardFullscreenReturn(const NativeFullscreenReturnPlan& plan) const;
    // `plan` made afresh under the current authority, or nothing when the
    // run, the journals or the local input no longer allow it.
    std::optional<NativeFullscreenReturnPlan> refreshFullscreenReturn(const NativeFullscreenReturnPlan& plan,
                                                                      const AuthorityRead& authority) const;
    // The way back for the source preserved as `token`, taken at stop while
    // the displays still mirror: nothing (never an error, nothing written)
    // unless the token's confirmed record, the route, the source on the
    // private display, the captured display's bounds and an unchanged
    // authority all still hold.
    std::optional<NativeFullscreenReturnPlan> captureFullscreenReturn(const NativeFullscreenNavigationToken& token,
                                                                      const AuthorityRead& authority) const;
    // The way back for a capture stopped after `preparation` but before its
    // navigation was confirmed; nothing once local input moved the epoch
    // past the preparation's. NativeSpaceFailure::cancelled while the session
    // runs or when the authority changes during the reads; identityChanged
    // for displays or a route other than the preparation's;
    // JournalError::recoveryOnly (the session awaiting review) while the
    // navigation journals hold.
    std::optional<NativeFullscreenReturnPlan> captureInterruptedFullscreenReturn(
        const NativeFullscreenAdaptationPreparation& preparation, uint32_t physical, uint32_t virtualDisplay, uint32_t captured,
        const AuthorityRead& authority);
    // Makes the plan's source Space current on `physical` once the private
    // display is gone, as one journaled selection in the run's
    // "fullscreen-source-return.json", made at most once per run (a second
    // is JournalError::recoveryOnly). Under `underDisplayTeardown`'s writer
    // lock after its admission, else under its own; with a 10-second
    // deadline of its own. Failures of the admissions and reads are
    // NativeFullscreenCleanupDiagnostic naming their stage; a record left
    // "unknown" puts the session into awaiting review.
    QCoro::Task<void> restoreFullscreenSource(NativeFullscreenReturnPlan plan, uint32_t physical, AuthorityRead authority,
                                              const NativeFullscreenTeardownJournal* underDisplayTeardown,
                                              platform::CancellationToken cancellation = {});

private:
    // The one procedure behind every allocation: a full one without
    // `singletons`, else each listed window gets a desktop of its own.
    QCoro::Task<void> allocate(uint32_t display, AuthorityRead authority, std::optional<SingletonAllocationRequest> singletons,
                               platform::CancellationToken cancellation);
    // Passes when the run has no owned-display record, or while this very
    // session in the process that prepared it holds a live display;
    // JournalError::recoveryOnly otherwise.
    void requireLiveDisplayOwner() const;
    std::optional<NativeOwnedDisplayPreparation> ownedDisplayRecord() const;
    // After a recorded create review or abandonment: the session is free and
    // forgets the windows it had bound.
    void settleCreateReview();
    // Whether either navigation journal of the run holds a record "unknown"
    // or cannot be read: both hold the run for review.
    bool fullscreenNavigationHeld() const;

    bool complete_ = false;
    bool awaitingReview_ = false;
    int64_t excludedWindows_ = 0;
    int64_t actionableWindowCount_ = 0;
    std::filesystem::path directory_;
    std::shared_ptr<NativeSpaceAdapter> adapter_;
    DurableJournal journal_;
    std::optional<platform::Uuid> liveOwnedDisplayID_;
    SessionActivity activity_;
    bool usesAutomaticStickyQualification_ = true;
    ProspectiveCreateProvider prospectiveCreateProvider_;
    SessionAllocationState allocation_;
    // The journaled navigator of restore ("desktop-restore-visits.json"),
    // kept across restores: one left unknown refuses every later one.
    std::shared_ptr<RestoreDesktopVisit> restoreVisits_;
};

}  // namespace vantoro
