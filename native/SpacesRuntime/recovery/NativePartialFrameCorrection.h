#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/reviews/NativePartialFrameRestoreReviewRecords.h"

namespace vantoro::NativePartialFrameRestoreReview {

// The one-shot correction a partial-frame review licenses: with the receipt
// pinned by `receiptSHA` and this build by `reviewerSHA`
// (JournalError::invalidProof otherwise; a missing receipt fails its guarded
// read), the run, display, journal, desktop and window still exactly as the
// receipt records them (`observation` and `validate`; invalidProof), the
// session moves the window back to the target position once, journalled in
// "frame-correction-visits.json" and in the durable journal, under a local
// authority that answers nothing once local input was counted or either the
// receipt or the owner frame receipt changed. Its refusals and errors pass
// through. Afterwards the result is verified: no input, the incident's
// display, the receipt unchanged, the run no longer held and the window at
// the target on the pinned Space, each else JournalError::unresolved (read
// errors pass through). Nothing written is ever removed.
QCoro::Task<void> correct(std::filesystem::path directory, std::string receiptSHA, std::string reviewerSHA, Incident incident);

}  // namespace vantoro::NativePartialFrameRestoreReview
