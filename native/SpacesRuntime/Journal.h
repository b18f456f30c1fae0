#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "native/SpacesRuntime/journal/JournalOpening.h"
#include "native/SpacesRuntime/journal/RunJournalCommit.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/ledger/EncodedLedger.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/model/LocalSpaceAuthority.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {

// The crash-safe journal of one Spaces run directory: its "intents.json"
// holds the run's Ledger, every effect is recorded there before it is
// dispatched and settled afterwards, and the file on disk is always one
// complete ledger (the old one or the new one after any crash).
//
// Opening validates everything and repairs nothing. A journal whose write
// failed, or whose file changed behind it, is poisoned and refuses every
// further write; the only way back is to open the run again.
//
// Every operation holds the journal's recursive lock from start to end. The
// mutating ones check their preconditions first (a refusal throws one
// JournalError case and writes nothing), then change the ledger and commit; a
// failed commit is passed on and nothing is rolled back. The readers of held
// state (active intents, the owned-display hold) re-read the file and refuse
// when it is not byte-equal to what this journal last read or wrote.
//
// The operations are implemented by area: moves and creates in
// JournalMoves.cpp, frame intents in JournalFrames.cpp, the owned-display
// record in JournalOwnedDisplay.cpp, the reviews of held intents in
// JournalReviews.cpp.
class DurableJournal {
public:
    using Checkpoint = SecureStorage::Checkpoint;
    // The caller's validity gate of a review, asked once after the proof is
    // built and before anything changes.
    using StillValid = std::function<bool()>;

    static constexpr const char* kFileName = "intents.json";
    static constexpr size_t kSizeLimit = 2'000'000;
    static constexpr size_t kReadChunk = 8192;
    static constexpr size_t kMaxIntents = 256;
    static constexpr size_t kMaxFrameIntents = 128;
    static constexpr size_t kEmbeddedSourceLimit = 200'000;
    static constexpr size_t kMaxBeforeSpaces = 128;
    static constexpr size_t kMaxBeforeWindows = 512;

    // Opens the run's journal; `opening` says what a missing file means.
    // `retirement` answers whether the run's receipts forbid writes (every
    // commit asks it first). `checkpoint` is called before each step of every
    // write ("beforeWrite", "fileSync", "rename", "directorySync").
    DurableJournal(const std::filesystem::path& directory, JournalOpening opening, RunRetirementCheck retirement,
                   Checkpoint checkpoint = {});
    DurableJournal(const DurableJournal&) = delete;
    DurableJournal& operator=(const DurableJournal&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& file() const { return file_; }
    // Opened from an existing file: the run has history.
    bool recovered() const { return recovered_; }
    bool poisoned() const;
    // The exact bytes last read by the open or written by a commit.
    std::optional<std::string> persisted() const;
    Ledger ledger() const;
    bool hasOwnedDisplayRecord() const;
    // The in-memory ledger encoded, for the readers of held state: the file
    // must still be the bytes last read or written (JournalError::unresolved
    // otherwise).
    std::string currentLedgerBytes() const;

    // Settled by review: accepts no new intents or frame intents.
    bool reviewedTerminal() const;

    // --- Moves and creates ---

    // Journals a new command, or the reverse of a confirmed move (`reverseOf`),
    // in phase prepared and returns its id. A recovered journal accepts only
    // reverse moves; while an intent is open only reverse moves are accepted.
    // Refusals: recoveryOnly, unresolved, bound, invalidProof, and the errors
    // of the evidence's validation.
    platform::Uuid prepare(const Command& command, const Snapshot& before, const Authority& authority,
                           const std::optional<platform::Uuid>& reverseOf = std::nullopt,
                           const std::optional<ProspectiveCreateEvidence>& prospectiveCreate = std::nullopt);
    // Right before dispatch: from here on the effect may have happened.
    // JournalError::unresolved unless the intent is prepared (and, on a
    // recovered journal, a reverse).
    void markUnknown(const platform::Uuid& id);
    // The compatibility tag the move will place on its target Space.
    void recordCompatLease(const platform::Uuid& id, const CompatLease& lease);
    // How far the native dispatch got: notEntered, armed, then returned with
    // the bridge's result, each once and in this order.
    void recordMoveDispatch(const platform::Uuid& id, MoveDispatchTelemetry::Stage stage,
                            const std::optional<BridgeMoveResult>& result);
    // The original frame once while prepared, the bridge result and the raw
    // observation while the effect is unknown, the accepted frame once confirmed.
    void recordMoveQualification(const platform::Uuid& id, const std::optional<Rect>& original,
                                 const std::optional<BridgeMoveResult>& result,
                                 const std::optional<RawSpaceObservation>& observation, const std::optional<Rect>& accepted);
    // Removes the lease once its Space reads back compatibility id 0 (`observed`).
    void clearCompatLease(const platform::Uuid& id, const CompatLease& expected, int32_t observed);
    // Settles an unknown effect by proof from the after-snapshot.
    void reconcile(const platform::Uuid& id, const Snapshot& after, const Authority& authority);
    // A prepared intent that was never dispatched.
    void cancelPrepared(const platform::Uuid& id);
    // A confirmed forward move whose return is given up.
    void relinquishMove(const platform::Uuid& id);
    // The in-memory intents; reads no file.
    std::vector<Intent> intents() const;

    // --- Frame intents ---

    // Journals a frame change of `window` on `space`, reusing the window's
    // open (confirmed, still matching) frame intent so its first original
    // frame is kept; returns the intent's id. A stale open intent is closed
    // as restored and the call throws JournalError::invalidProof.
    platform::Uuid prepareFrame(const Window& window, uint64_t space, const Rect& original, const Rect& target);
    void markFrameUnknown(const platform::Uuid& id);
    // The frame read back after the write.
    void appliedFrame(const platform::Uuid& id, const Rect& actual);
    // The window's original frame is back (or the intent is given up).
    void restoredFrame(const platform::Uuid& id);
    // After a confirmed move (`original`) and its confirmed reverse, journals
    // putting the window's frame on its home Space back to the frame recorded
    // before the move; the ledger becomes format 2.
    platform::Uuid prepareMoveGeometryRestore(const platform::Uuid& original, const platform::Uuid& reverse, const Rect& current);
    // The in-memory frame intents; reads no file.
    std::vector<FrameIntent> frameIntents() const;

    // --- The owned-display record (a format-3 ledger of its own run) ---

    void beginOwnedDisplay(const NativeOwnedDisplayBinding& binding);
    void armOwnedDisplay(const platform::Uuid& id);
    void observeOwnedDisplay(const platform::Uuid& id, uint32_t surface, const std::string& uuid, const std::string& preimage);
    void cancelUnarmedOwnedDisplay(const platform::Uuid& id);
    void finishOwnedDisplay(const platform::Uuid& id, const NativeOwnedDisplayRelease& proof);
    // Whether the record by itself still holds the run: begun and neither
    // cancelled nor released (the retirements that may end the hold are asked
    // by the caller). Checks first that the file is unchanged and, for an
    // owned-display ledger, that the run directory holds nothing else.
    bool ownedDisplayRecordHolds() const;

    // --- Reviews of held intents ---

    // Settles the run's only move, proven never dispatched, as setupNotDispatched.
    SetupNoDispatchReceipt finishSetupNotDispatched(const platform::Uuid& id, const RawSpaceObservation& observation,
                                                    const Rect& sourceFrame, int32_t targetCompatibility,
                                                    const Authority& authority,
                                                    const std::optional<ReviewedLegacyBridge>& legacy,
                                                    const StillValid& stillValid);
    // The unknown create a create review may settle.
    Intent eligibleUnknownCreate() const;
    LocalCreateAbandonment abandonUnknownCreate(const platform::Uuid& id, const std::optional<RawSpaceObservation>& observation,
                                                const LocalSpaceAuthority& local, const StillValid& stillValid);
    LocalCreateReview reviewUnknownCreate(const platform::Uuid& id, const RawSpaceObservation& observation,
                                          const LocalSpaceAuthority& local, const StillValid& stillValid);
    // Settles an unknown move for local recovery; every other move of the run
    // is relinquished. `expectedSourceSHA256` pins the journal bytes reviewed.
    LocalUnknownReverseReview reviewUnknownReverse(const platform::Uuid& id, const std::string& expectedSourceSHA256,
                                                   const RawSpaceObservation& observation, const LocalSpaceAuthority& local,
                                                   const StillValid& stillValid);
    // Retires a local recovery child run's one unknown move without acting on
    // it: the move becomes reviewedRelinquished with the record
    // LocalRecoveryChildRetirementInspection builds from this journal's bytes
    // (its refusals pass through), and its lease is dropped once its target
    // Space read back `targetCompatibility` 0 (JournalError::unresolved
    // otherwise, or when `stillValid` fails). A refusal writes nothing.
    LocalRecoveryChildRetirement retireRecoveryChild(const platform::Uuid& id, const platform::Uuid& parentRun,
                                                     const platform::Uuid& parentSelected, const std::string& parentSourceSHA256,
                                                     const RawSpaceObservation& observation, const LocalSpaceAuthority& local,
                                                     int32_t targetCompatibility, const StillValid& stillValid);

    // Proves that `after` is exactly what `command` produces from `before`;
    // JournalError::invalidProof (or an error of the evidence checks) otherwise.
    static void prove(const Command& command, const Snapshot& before, const Snapshot& after,
                      const std::optional<ProspectiveCreateEvidence>& prospectiveCreate);

    // The secure read of a journal file: nothing when absent.
    static std::optional<std::string> readSecure(const std::filesystem::path& file);
    // How a run's "intents.json" is committed: its name, temporary names, size
    // bound and secure read (what every commit of this journal hands
    // RunJournalCommit).
    static RunJournalCommit::Target commitTarget(const std::filesystem::path& directory);

private:
    // The building block of every operation, private so that no caller can
    // commit a ledger past the operations' preconditions: under the journal's
    // lock, applies `change` to the ledger in memory and commits. A refusal
    // thrown by `change` leaves the ledger as it was; a failed commit is passed
    // on and nothing is rolled back. The operations that change one intent or
    // frame intent use the narrower forms below, which copy and re-encode only it.
    void change(const std::function<void(Ledger&)>& change);
    void openExisting(const struct stat& status);
    // `change` applied to the intent `id` alone (`missing` when there is
    // none), then the commit; as `change` otherwise.
    void changeIntent(const platform::Uuid& id, JournalError::Case missing, const std::function<void(Intent&)>& change);
    // `change` applied to the frame intent `id` alone (JournalError::invalidProof
    // when there is none), then the commit.
    void changeFrameIntent(const platform::Uuid& id, const std::function<void(FrameIntent&)>& change);
    void commit();
    void requireWritable() const;
    // The readers of held state: not poisoned, and the file still the bytes
    // last read or written (JournalError::unresolved otherwise).
    void requireUnchangedFile() const;
    // The owned-display record the live owner presents `id` for.
    void requireOwnedDisplay(const platform::Uuid& id) const;
    // The intent a settling review may change after its proof: `stillValid`
    // holds and the intent exists (JournalError::unresolved otherwise).
    static Intent& settledIntent(Ledger& ledger, const platform::Uuid& id, const StillValid& stillValid);

    std::filesystem::path directory_;
    std::filesystem::path file_;
    EncodedLedger ledger_;           // with the bytes of its unchanged intents
    RunJournalCommit::State state_;  // the persisted bytes and the poison flag
    mutable std::recursive_mutex mutex_;
    bool recovered_ = false;
    RunRetirementCheck retirement_;
    Checkpoint checkpoint_;
};

}  // namespace vantoro
