#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/reviews/NativeConfirmedFrameReview.h"
#include "native/SpacesRuntime/reviews/NativeCurrentClosureReview.h"

namespace vantoro::NativeConfirmedFrameReview {

// The restoration of a run whose frames that could not be restored as
// recorded were settled by confirmed-current and current-closure receipts:
// the moved windows go back, the remaining frames are restored, the reviewed
// windows keep exactly their observed frames and the closed ones stay closed.

// The pins of the restoration as canonical JSON {"ledgerSHA256", "preflight"
// ("no-frame-write-navigation-required"), "receiptSetSHA256",
// "remainingFrameCount" (decimal text)}, after proving the reviewed state
// still holds. JournalError::recoveryOnly once the owner-arrangement
// retirement is complete; every other failure is thrown.
std::string restorationPins(const std::filesystem::path& directory);

// SHA-256 hex of the canonical map from name to hash of every receipt file of
// both review kinds plus the original-frame and closed-frame receipts when
// present. More than 130 files or 500,000 bytes is JournalError::bound; a
// file that cannot be tested JournalError::unsafeStorage.
std::string receiptSetHash(const std::filesystem::path& directory);

// With the pins of `restorationPins` and this build's manifest hash
// (JournalError::invalidProof when any differs or a receipt was written on
// another operating-system build), runs the session's reviewed restore
// under the input guard: the reviewed state is proven before the session
// starts and before each effect, the local authority lasts while nothing
// changed, and the restore ends with `requireCompletion`. The restore's and
// the proofs' errors pass through; effects already made stay journaled.
QCoro::Task<void> restore(std::filesystem::path directory, std::string ledgerSHA, std::string receiptSetSHA,
                          std::string reviewerSHA);

}  // namespace vantoro::NativeConfirmedFrameReview
