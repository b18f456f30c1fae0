#pragma once

#include <filesystem>

namespace vantoro {

// The partial-frame correction's hold on a run, as the visit journals' hold
// rule reads it.
namespace NativePartialFrameRestoreReview {

inline constexpr const char* kReceiptName = "frame-partial-restore-review.json";
inline constexpr const char* kCorrectionJournal = "frame-correction-visits.json";

// False when the run has neither the review receipt nor the correction
// journal; a correction journal without the receipt is never accepted
// (JournalError::invalidProof). A present receipt cannot be judged by this
// build (the review is not part of it): it is read and refused with
// JournalError::unresolved, so the run stays held. Paths are examined without
// following links; one that cannot be examined is JournalError::unsafeStorage.
bool requiresHold(const std::filesystem::path& directory);

}  // namespace NativePartialFrameRestoreReview
}  // namespace vantoro
