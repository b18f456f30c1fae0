#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "native/SpacesRuntime/ledger/DesktopVisitLedger.h"
#include "platform/encoding/JsonFields.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewRecords.h"
#include "native/SpacesRuntime/ledger/NativeFullscreenSource.h"
#include "native/SpacesRuntime/model/Snapshot.h"

namespace vantoro {

// The desktop-visit review's validation, inspection and hold reader.
namespace NativeDesktopVisitReview {

inline constexpr const char* kReviewReceipt = "desktop-visit-observed-retirement.json";
inline constexpr const char* kReturnRequest = "desktop-visit-fresh-return-request.json";
inline constexpr const char* kReturnComplete = "desktop-visit-fresh-return-complete.json";
inline constexpr const char* kUnarmedRetirement = "desktop-visit-unarmed-authority-retirement.json";
inline constexpr const char* kCensusBaselinePrefix = "census-baseline-";

// The review receipt of a held run, as read and decoded.
struct StoredReview {
    std::string bytes;
    Review review;
};

// The held parent run as the review found it.
struct ParentRun {
    std::string visitBytes;
    DesktopVisitLedger ledger;
    std::string intentsBytes;
};

// The last component of the run directory's path, as the run is named.
std::string runName(const std::filesystem::path& directory);

// Proves `directory` is a held parent run these reviews are for: the singleton
// allocation's visit journal with one unknown visit from its fullscreen Space
// to a desktop of the same display, an empty run journal, and no other file
// than at most one census baseline. JournalError::invalidProof otherwise;
// errors of the reads and of opening the journal pass through.
ParentRun parent(const std::filesystem::path& directory, const std::string& filename);
// Name to hash of every census baseline receipt in `directory`.
std::map<std::string, std::string> extras(const std::filesystem::path& directory);
// `current` is a non-zero ordinary Space of `display` in `snapshot`.
bool admitsObservedCurrent(const Snapshot& snapshot, uint32_t display, uint64_t current);
// `observed` shows `current`, a Space of `display` other than the source's,
// while the source window is still alone on its own fullscreen Space, as in `history`.
bool admitsOwnerObservation(const Snapshot& history, const Snapshot& observed, const NativeFullscreenSource& source,
                            uint32_t display, uint64_t current);
// Checks a stored review receipt against the run as it is now and returns the
// run's visit ledger; JournalError::invalidProof when it does not hold.
DesktopVisitLedger validate(const Review& review, const std::filesystem::path& directory, const std::string& filename);

// The owner's fullscreen window: the one window of the ledger's baseline
// whose Spaces are exactly {original}, with that Space;
// JournalError::invalidProof when there is none or more than one.
NativeFullscreenSource sourceOf(const DesktopVisitLedger& ledger);

// The review receipt of the run `directory`, with the guarded read; its
// errors and the decoder's pass through.
StoredReview readReview(const std::filesystem::path& directory);
// The child run a review reserved: the sibling of `directory` named by the
// review's `childRun` in upper case.
std::filesystem::path childRunOf(const std::filesystem::path& directory, const Review& review);
// The child run, not followed if it is a link, is a directory of this user
// without group or other bits and is reached without links;
// JournalError::unsafeStorage otherwise (a missing one included).
void requireChildDirectory(const std::filesystem::path& child);

// The pins an operator takes to the review, as compact JSON with sorted keys:
// the hashes of the visit journal, "intents.json", the ledger's baseline and
// the desktop observed now, the display's current Space, the observation
// itself, the original and historical target, and the unarmed-return
// retirement's pins ("unarmedChild", empty when there is nothing to retire).
// Reads only, takes no lock; the errors of `parent`, of the observation, of
// the source's identity and of the child run's file proof are thrown, and an
// observation the owner rule does not admit is JournalError::invalidProof.
std::string inspect(const std::filesystem::path& directory);

// Whether a review ended the hold of the visit journal `filename` of the run
// `directory`: false without the review receipt or while its child run holds
// neither an unarmed-return retirement nor a completed fresh return; true for
// a valid review whose child run holds a valid retirement (judged first) or a
// complete, consistent fresh return. A present file that does not read,
// decode or validate throws.
bool completedRetirement(const std::filesystem::path& directory, const std::string& filename);

}  // namespace NativeDesktopVisitReview
}  // namespace vantoro
