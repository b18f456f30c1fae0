#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/ledger/FrameIntent.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReviewRecords.h"

namespace vantoro {

// The partial-frame correction's hold on a run, its receipt and the incident
// record it serves. A run with neither the review receipt nor the correction
// journal is not affected at all.
namespace NativePartialFrameRestoreReview {

inline constexpr const char* kReceiptName = "frame-partial-restore-review.json";
inline constexpr const char* kCorrectionJournal = "frame-correction-visits.json";

// The largest evidence file or failed release manifest read, in bytes.
inline constexpr size_t kEvidenceLimit = 500'000;

// The recorded incident this build serves: a test's `Incident::ScopedOverride`
// while one exists. This build serves none of its own: a present receipt can
// then never validate (JournalError::invalidProof), so the run stays held, and
// every operator step refuses before any effect.
const std::optional<Incident>& incident();
// The incident in force; JournalError::invalidProof when there is none.
const Incident& servedIncident();

// True while the run is held by the correction: reviewed and not yet
// corrected, or correcting. False when it has neither file, or when the
// correction journal and the run's journal prove the correction finished.
// A correction journal without the receipt, a receipt that does not validate
// or a correction journal of another shape throws; paths are examined without
// following links (JournalError::unsafeStorage when one cannot be examined).
bool requiresHold(const std::filesystem::path& directory);
bool requiresHold(const std::filesystem::path& directory, const std::optional<Incident>& incident);
// JournalError::recoveryOnly while `requiresHold` is true; its errors pass through.
void requireNormalRestoreReady(const std::filesystem::path& directory);
void requireNormalRestoreReady(const std::filesystem::path& directory, const std::optional<Incident>& incident);

// The incident's frame intent while it is still in the incident state, with
// the owner frame intent still the original-frame review's to settle.
FrameIntent selected(const Ledger& source, const Incident& incident);
// Reads one evidence file or the failed release's manifest: reached through no
// symbolic link, opened without following one, a regular file of this user
// with one link, not writable by group or others (readable is allowed), at
// most kEvidenceLimit bytes by its status (JournalError::unsafeStorage
// otherwise); more bytes than that read is JournalError::bound, and a failed
// read is the system's error.
std::string readEvidence(const std::filesystem::path& file);
// Every evidence file of the incident by name, each read with `readEvidence`
// and hashing to its pin (JournalError::invalidProof at the first that does not).
std::map<std::string, std::string> evidence(const Incident& incident);
// The hash of an evidence set whose names and file hashes are exactly the
// incident's pins; JournalError::invalidProof otherwise.
std::string evidenceHash(const std::map<std::string, std::string>& evidence, const Incident& incident);
// Checks the receipt against the incident, the run directory and the run's
// current "intents.json" bytes, including every other frame receipt of the run.
void validate(const Receipt& receipt, const std::filesystem::path& directory, std::string_view current, const Incident& incident);
// The hold once `receipt` has validated against `currentLedger`: by the
// correction journal's state and, when it records the restore finished, the
// frame intent restored in the ledger.
bool correctionHold(const std::filesystem::path& directory, const Receipt& receipt, std::string_view currentLedger,
                    const Incident& incident);

}  // namespace NativePartialFrameRestoreReview
}  // namespace vantoro
