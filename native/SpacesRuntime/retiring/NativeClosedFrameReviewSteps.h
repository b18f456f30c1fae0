#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/reviews/NativeClosedFrameReview.h"
#include "platform/encoding/Uuid.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::NativeClosedFrameReview {

// The operator's two steps of the closed-frame review. Neither changes a
// window, Space or frame.

// Reads the run and observes, without a lock, that the still-active frame
// intent `frameID` has lost its Finder window while the display shows the
// intent's Space. Answers one canonical JSON object: "disposition"
// ("review-required-closed-frame"), "frameID", "historicalReverseOutcome"
// ("unknown"), "ledgerSHA256" (of "intents.json" as read) and
// "observationSHA256". Every failure is thrown.
std::string inspect(const std::filesystem::path& directory, const platform::Uuid& frameID);

// Under the writer lock and the input guard: no closed-frame receipt yet
// (JournalError::recoveryOnly), this build's manifest hash `reviewerSHA`, the
// ledger as pinned and the frame intent still active, the run's original or
// owner frame receipt, three observations 100 ms apart equal to the pin, the
// receipt as it will be stored validated, a fourth observation, the run's
// files re-read unchanged; then writes "frame-closed-observed-review.json"
// once. A failed pin, observation or re-read is JournalError::invalidProof,
// and so is input noticed at one of the observations or at the last check;
// input noticed right after the third 100 ms wait is
// NativeSpaceFailure::cancelled. Nothing is written unless every check
// passed; the guard and the lock are released however it ends.
// Cancelling `cancellation` ends a wait with platform::CancellationError.
QCoro::Task<void> review(std::filesystem::path directory, platform::Uuid frameID, std::string ledgerSHA,
                         std::string observationSHA, std::string reviewerSHA, platform::CancellationToken cancellation = {});

}  // namespace vantoro::NativeClosedFrameReview
