#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenAliveReview.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"

namespace vantoro {

// The write-ahead journal of the three display-teardown stages (normalize,
// split, release) after a fullscreen capture, "native-fullscreen-display-
// teardown.json" in the run directory. A teardown that is held, unverified or
// has a stage of unknown outcome holds its run until a review or retirement
// receipt ends it.
//
// An instance is the file's only writer for one teardown: it holds the writer
// lock over all Spaces runs from its creation until the teardown is written
// held or verified, writes each stage ahead of its effect and settles it
// afterwards, and writes only over the exact bytes it last wrote. A write that
// failed once it touched the disk poisons the instance for good.
//
// The static side is the file's reading and every check of it, the hold rule
// of its own files, the pinned checks the writer lock hands a run under review
// to, and the validation of the two operator receipts.
class NativeFullscreenTeardownJournal {
public:
    using Ledger = NativeFullscreenTeardownLedger;
    using Stage = NativeFullscreenTeardownLedger::Stage;

    static constexpr const char* kFileName = "native-fullscreen-display-teardown.json";
    static constexpr const char* kReleaseRetirementName = "native-fullscreen-release-retirement.json";
    static constexpr const char* kAliveReviewName = "native-fullscreen-final-observed.json";
    static constexpr size_t kSizeLimit = 16'384;
    static constexpr size_t kPostimageLimit = 4096;
    static constexpr int64_t kFinalVerificationReader = 106;
    static constexpr int64_t kDisplayOnlyReader = 108;

    // Takes the single-writer lock over all Spaces runs for a run and hands
    // back what holds it until dropped (SpaceWriterLock::acquireForTeardown).
    using LockTaker = std::function<std::shared_ptr<void>(const std::filesystem::path& run)>;

    // Creates the journal of the run `directory`; nothing is written yet. The
    // binding is checked before `takeLock` is called (JournalError::invalidProof);
    // the lock's own errors pass through; an unsafe directory is
    // JournalError::unsafeStorage and an existing journal, which is never taken
    // over, JournalError::recoveryOnly. When it throws no lock is held.
    // `checkpoint` is called before each step of every write.
    NativeFullscreenTeardownJournal(const std::filesystem::path& directory, const NativeFullscreenTeardownBinding& binding,
                                    const LockTaker& takeLock, SecureStorage::Checkpoint checkpoint = {});
    NativeFullscreenTeardownJournal(const NativeFullscreenTeardownJournal&) = delete;
    NativeFullscreenTeardownJournal& operator=(const NativeFullscreenTeardownJournal&) = delete;
    // Releases the lock if it is still held.
    ~NativeFullscreenTeardownJournal() = default;

    // Writes `stage` ahead of its effect, as unknown. Only the next stage after
    // confirmed ones, before held or verified; JournalError::unresolved otherwise.
    void arm(Stage stage);
    // Settles the last armed `stage` as confirmed with its proof: 1 to 4,096
    // bytes of a JSON object; JournalError::invalidProof otherwise.
    void confirm(Stage stage, const std::string& postimage);
    // Checks, writing nothing, that the source's Space may be returned now: all
    // three stages confirmed on disk as written, the arguments equal to the
    // binding's, the binding's navigation returning the source, the lock held;
    // JournalError::invalidProof otherwise.
    void admitSourceReturn(const NativeFullscreenSource& source, uint32_t physical, uint32_t virtualDisplay, uint64_t generation,
                           uint64_t inputEpoch) const;
    // Records that the source was lost with normalize armed and the cleanup goes
    // on for the displays only; JournalError::invalidProof unless then.
    void relinquishSourceAfterNormalize(const NativeFullscreenCleanupNavigation& navigation);
    // Writes the teardown held, whatever its state, and releases the lock. When
    // the write fails the lock stays until the instance is destroyed.
    void markHeld();
    // Writes the teardown verified once all three stages are confirmed, with
    // the final verification when given (not after a display-only cleanup),
    // and releases the lock; JournalError::invalidProof otherwise.
    void finishVerified(const std::optional<NativeFullscreenFinalVerification>& finalVerification);

    const std::filesystem::path& url() const { return url_; }
    const Ledger& ledger() const { return ledger_; }
    bool holdsLock() const { return writer_ != nullptr; }

    // The SHA-256 of `bytes` as 64 lower-case hex digits.
    static std::string digest(std::string_view bytes);

    // The guarded read: nothing when absent; JournalError::unsafeStorage unless
    // a private regular file of at most 16,384 bytes with one link;
    // JournalError::bound when more arrive.
    static std::optional<std::string> read(const std::filesystem::path& file);
    // Every check of the file: JournalError::bound over 16,384 bytes,
    // JournalError::corrupt for a malformed document, the binding's
    // invalidProof, then JournalError::corrupt for a broken ledger rule.
    static Ledger decode(std::string_view bytes);
    // The binding check; JournalError::invalidProof.
    static void validate(const NativeFullscreenTeardownBinding& binding);
    // A directory (not a link) of this user without group or other bits;
    // JournalError::unsafeStorage otherwise.
    static void validateStorageDirectory(const std::filesystem::path& directory);

    // The decoded ledger, which must be held and unverified with normalize alone
    // and unknown (JournalError::invalidProof otherwise).
    static Ledger normalizationUnknownOriginal(std::string_view bytes);
    // As above with normalize confirmed and split unknown.
    static Ledger splitUnknownOriginal(std::string_view bytes);

    // The hold of the run's teardown by its own files: none without the
    // journal, none once a release retirement or alive review receipt
    // validates; otherwise the run holds unless the teardown ended verified,
    // not held, all stages confirmed. The retirements and pinned reviews that
    // end a teardown's hold are asked by the run's hold rule. Every error (an
    // invalid receipt included) is thrown, never turned into an answer.
    static bool requiresHold(const std::filesystem::path& directory);

    // Held, unverified, normalize and split confirmed, release unknown.
    static void requireReleaseUnknown(const Ledger& ledger);
    // The pin (64 lower-case hex digits) is the SHA-256 of the run's journal,
    // which is in the release-unknown state; JournalError::invalidProof otherwise.
    static void requireRetirableOriginal(const std::filesystem::path& directory, const std::string& sha256);
    // The release retirement receipt checked against the journal bytes `original`
    // and their `ledger`.
    static void validateRetirement(const std::filesystem::path& directory, std::string_view original, const Ledger& ledger);

    // Held, unverified, all three stages confirmed, returning the recorded source.
    static void requireConfirmedRelease(const Ledger& ledger);
    static void requireConfirmedReleasedOriginal(const std::filesystem::path& directory, const std::string& sha256);
    // The forward navigation journal's bytes, whose records all show the source
    // confirmed on these displays; JournalError::invalidProof otherwise.
    static std::string aliveForward(const std::filesystem::path& directory, const NativeFullscreenTeardownBinding& binding);
    // The return navigation journal's bytes (nothing when absent): exactly one
    // confirmed return of the source to the physical display under the
    // binding's authority.
    static std::optional<std::string> aliveConfirmedReturn(const std::filesystem::path& directory,
                                                           const NativeFullscreenTeardownBinding& binding);
    static void validateAliveValue(const NativeFullscreenAliveReview& review, const NativeFullscreenTeardownBinding& binding);
    static void validateAliveReview(const std::filesystem::path& directory, std::string_view original, const Ledger& ledger);

private:
    // The file is still absent or holds exactly what this instance last wrote
    // (the guarded read's errors pass through).
    bool fileUnchanged() const;
    // The safe write of `ledger_`: refused (JournalError::corrupt) once poisoned
    // or when the file changed; the new bytes must pass `decode` before the disk
    // is touched; a failed replacement poisons.
    void commit();
    void releaseLock() { writer_.reset(); }

    std::filesystem::path url_;
    std::optional<std::string> expected_;
    bool poisoned_ = false;
    Ledger ledger_;
    std::shared_ptr<void> writer_;
    SecureStorage::Checkpoint checkpoint_;
};

}  // namespace vantoro
