#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retiring/PartialFrameReviewPins.h"
#include "native/SpacesRuntime/reviews/FrameObservation.h"
#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReviewRecords.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro::NativePartialFrameRestoreReview {

// The inspection and the review of the partial-frame correction. Neither
// changes a window, Space or frame; the review writes only its receipt.

// Whether the main display is the incident's display, mirrors nothing and is
// in the incident's display mode.
bool incidentDisplay(const Incident& incident);

// The run, the display, the run's journal byte for byte, the window's Space
// and frame and the owner frame receipt are exactly the incident's: the run
// directory is the incident's run, `incidentDisplay`, then the confirmed
// frame intent observed live (`observeConfirmedFrame`) hashes to the pinned
// ledger, shows the pinned Space current and the window exactly at the
// partial frame, the intent is still `selected`, and the owner receipt hashes
// to its pin. JournalError::invalidProof otherwise; the errors of the reads
// and of the live observation pass through.
NativeOriginalFrameReview::FrameObservation observation(const std::filesystem::path& directory, const Incident& incident);

// The read-only first step: one compact JSON object with sorted keys holding
// "current", "evidenceSHA256", "freshAuthority"
// ("review-required-position-only"), "frameSHA256",
// "historicalReverseOutcome" ("unknown"), "ledgerSHA256",
// "observationSHA256", "observedFrame", "ownerReceiptSHA256" and
// "targetFrame". Takes no lock; every failure of `observation` and of the
// evidence is thrown.
std::string inspect(const std::filesystem::path& directory, const Incident& incident);

// The second step, under the writer lock and the input guard: neither the
// receipt nor the correction journal exists yet (JournalError::recoveryOnly),
// this build's manifest hash is `reviewerSHA`, the evidence, the failed
// release's manifest and the owner receipt hash to their pins, three
// observations 100 ms apart and a fourth right before the write each match
// every pin (JournalError::invalidProof), the receipt built from the third
// validates, and "frame-partial-restore-review.json" is written once
// (JournalError::bound when it would pass the receipt limit). Input counted at
// any check is NativeSpaceFailure::cancelled. Nothing is written unless every
// check passed; the guard and the lock are released however it ends.
// Cancelling `cancellation` ends a wait with platform::CancellationError.
QCoro::Task<void> review(std::filesystem::path directory, ReviewPins pins, Incident incident,
                         platform::CancellationToken cancellation = {});

}  // namespace vantoro::NativePartialFrameRestoreReview
