#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retiring/OriginalFrameReviewPins.h"
#include "native/SpacesRuntime/reviews/FrameObservation.h"
#include "platform/encoding/Uuid.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::NativeOriginalFrameReview {

// The operator's steps of the original and owner frame review, and the
// observations that judge a run's frame intent live. None changes a window,
// Space or frame.

// Reads the run's "intents.json" (guarded read), requires the frame intent
// `id` to be the one `selected` admits and still owed after the run's
// receipts (JournalError::recoveryOnly once it is not, above all once this
// review's receipt exists) and observes its window (`observeFrame`).
FrameObservation observation(const std::filesystem::path& directory, const platform::Uuid& id, ReviewKind kind);

// Observes the confirmed frame intent `id` with the owner-frame rule: exactly
// one such intent, confirmed, a plain frame write with a whole window
// identity and valid frames, still owed after the run's receipts; any valid
// frame the window server confirms is admitted. JournalError::invalidProof
// otherwise.
FrameObservation observeConfirmedFrame(const std::filesystem::path& directory, const platform::Uuid& id);

// The read-only first step: one compact JSON object with sorted keys holding
// "current", "frameID", "frameSHA256", "historicalOutcome" ("unknown"),
// "ledgerSHA256", "observationSHA256", "observedFrame", "observedOriginal",
// "remainingFrameAuthority" ("review-required") and "reviewKind". Every
// failure of `observation` is thrown.
std::string inspect(const std::filesystem::path& directory, const platform::Uuid& frameID, ReviewKind kind);

// The second step: the frame pin's shape (JournalError::invalidProof before
// the run is examined), then under the writer lock and the input guard: no
// receipt yet (JournalError::recoveryOnly), this build's manifest hash and the
// earlier manifest's hash as pinned, three observations 100 ms apart each
// matching every pin, the receipt built from the third validated as a stored
// one is, a fourth observation at once, and the receipt
// "frame-original-observed-review.json" written once (JournalError::bound
// when it would pass the receipt limit). Input counted at any check is
// NativeSpaceFailure::cancelled. Nothing is written unless every check
// passed; the guard and the lock are released however it ends.
// Cancelling `cancellation` ends a wait with platform::CancellationError.
QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid frameID, ReviewPins pins,
                         platform::CancellationToken cancellation = {});

}  // namespace vantoro::NativeOriginalFrameReview
