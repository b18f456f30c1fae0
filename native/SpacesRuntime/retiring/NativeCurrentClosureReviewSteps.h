#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retiring/CurrentClosureReviewPins.h"
#include "platform/encoding/Uuid.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::NativeCurrentClosureReview {

// The operator's two steps of the current-closure review, and the run check
// they share. Neither changes a window, Space or frame.

// Returns when nothing of the run's navigation or correction is unsettled:
// the owner-arrangement retirement not complete (JournalError::recoveryOnly),
// each present visit journal of format 1 within bounds with every visit
// confirmed and every frame restore finished (JournalError::unresolved; a
// journal that cannot be examined is JournalError::unsafeStorage), and no
// partial-frame correction holding (JournalError::recoveryOnly).
void requireKnownNavigation(const std::filesystem::path& directory);

// Reads the run, finds the window `anchorID` owes restorations for and
// observes its closure once, without a lock. Answers the canonical JSON
// {"anchorID", "closureKind", "ledgerSHA256", "observationSHA256"}. Every
// failure is thrown.
std::string inspect(const std::filesystem::path& directory, const platform::Uuid& anchorID);

// Under the input guard and the writer lock: this build's manifest hash, the
// earlier manifest's hash and the ledger as pinned, no valid receipt for the
// window yet, four observations 100 ms apart each hashing to the pin, the
// receipt validated as a stored one is, then after 1 ms the desktop, ledger,
// process and front app re-checked unchanged, and the receipt written once.
// A failed pin or check (input seen at an observation or at the count check
// included) is JournalError::invalidProof; input seen after the 1 ms pause or
// at the re-check is NativeSpaceFailure::cancelled; 128 receipt files already
// JournalError::invalidProof, too many bytes JournalError::bound, an existing
// receipt JournalError::recoveryOnly. Nothing is written unless every check
// passed; the guard and the lock are released however it ends.
// Cancelling `cancellation` ends a wait with platform::CancellationError.
QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid anchorID, ReviewPins pins,
                         platform::CancellationToken cancellation = {});

}  // namespace vantoro::NativeCurrentClosureReview
