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

// The desktop-visit review's validation and hold reader.
namespace NativeDesktopVisitReview {

inline constexpr const char* kReviewReceipt = "desktop-visit-observed-retirement.json";
inline constexpr const char* kReturnRequest = "desktop-visit-fresh-return-request.json";
inline constexpr const char* kReturnComplete = "desktop-visit-fresh-return-complete.json";
inline constexpr const char* kUnarmedRetirement = "desktop-visit-unarmed-authority-retirement.json";
inline constexpr const char* kCensusBaselinePrefix = "census-baseline-";

// The held parent run as the review found it.
struct ParentRun {
    std::string visitBytes;
    DesktopVisitLedger ledger;
    std::string intentsBytes;
};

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

// Whether a review ended the hold of the visit journal `filename` of the run
// `directory`: false without the review receipt or while its child run has
// not completed a fresh return; true for a valid review whose child run holds
// a complete, consistent fresh return. A present file that does not read,
// decode or validate throws. The unarmed-return retirement has no reader in
// this build: its present receipt is read and refused with
// JournalError::unresolved, so the hold stays.
bool completedRetirement(const std::filesystem::path& directory, const std::string& filename);

}  // namespace NativeDesktopVisitReview
}  // namespace vantoro
