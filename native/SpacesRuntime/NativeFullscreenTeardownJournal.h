#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/fullscreen/NativeFullscreenAliveReview.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenReleaseRetirement.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownBinding.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenTeardownLedger.h"

namespace vantoro {

// The write-ahead journal of the three display-teardown stages (normalize,
// split, release) after a fullscreen capture, "native-fullscreen-display-
// teardown.json" in the run directory. A teardown that is held, unverified or
// has a stage of unknown outcome holds its run until a review or retirement
// receipt ends it.
//
// This is the read side: the file's reading and every check of it, the hold
// rule of its own files, the pinned checks the writer lock hands a run
// under review to, and the validation of the two operator receipts.
class NativeFullscreenTeardownJournal {
public:
    using Ledger = NativeFullscreenTeardownLedger;

    static constexpr const char* kFileName = "native-fullscreen-display-teardown.json";
    static constexpr const char* kReleaseRetirementName = "native-fullscreen-release-retirement.json";
    static constexpr const char* kAliveReviewName = "native-fullscreen-final-observed.json";
    static constexpr size_t kSizeLimit = 16'384;
    static constexpr size_t kPostimageLimit = 4096;
    static constexpr int64_t kFinalVerificationReader = 106;
    static constexpr int64_t kDisplayOnlyReader = 108;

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
};

}  // namespace vantoro
