#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retiring/ConfirmedFrameReviewPins.h"
#include "native/SpacesRuntime/reviews/FrameObservation.h"
#include "platform/encoding/Uuid.h"

namespace vantoro::NativeConfirmedFrameReview {

// The operator's two steps of the confirmed-current frame review and the
// observation they share. None changes a window, Space or frame.

// One observation of the reviewable frame intent `id`: the owner-arrangement
// retirement not complete (JournalError::recoveryOnly), a front app that is
// not the login window, the frame intent `selected` in the run's ledger and
// still owed, and its window observed on its Space with the owner-frame rule.
// JournalError::invalidProof, or the errors of the reads.
NativeOriginalFrameReview::FrameObservation row(const std::filesystem::path& directory, const platform::Uuid& id);

// One `row`, as the canonical JSON {"current" (decimal text), "frameID",
// "frameSHA256", "ledgerSHA256", "observationSHA256"}.
std::string inspect(const std::filesystem::path& directory, const platform::Uuid& frameID);

// Under the writer lock and the input guard: this build's manifest hash and
// the earlier manifest's hash, no receipt yet (JournalError::recoveryOnly),
// four observations 100 ms apart each matching the three pins, the receipt
// validated as a stored one is, then after 1 ms the ledger, the window
// server's view of the window and the display's current Space re-proven, and
// the receipt written once. A failed pin or proof is
// JournalError::invalidProof; input is NativeSpaceFailure::cancelled (at the
// count check JournalError::invalidProof); 128 receipt files already
// JournalError::invalidProof; too many bytes JournalError::bound. Nothing is
// written unless every check passed; the guard and the lock are released
// however it ends.
QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid frameID, ReviewPins pins);

}  // namespace vantoro::NativeConfirmedFrameReview
