#pragma once

#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

namespace vantoro::NativeOriginalFrameReview {

// The operator's restoration of a run whose unproven frame write an original
// or owner frame review settled: with the receipt pinned by `receiptSHA` and
// this build by `reviewerSHA` (JournalError::invalidProof otherwise; a
// missing or unsafe receipt is JournalError::unsafeStorage), the session's
// ordinary journaled restore puts back every remaining move and frame under a
// local authority that lasts only while no local input is counted, the
// closed-frame receipt is as it was and the reviewed receipt is unchanged
// (NativeSpaceFailure::cancelled once it is gone); before each effect a
// closed-frame receipt's window must still be absent. The frame the review
// relinquished is not restored; `requireCurrentRestorationComplete` then
// proves the run complete with that window exactly where the review saw it.
// The restore's refusals and errors pass through; effects already made stay
// journaled.
QCoro::Task<void> restore(std::filesystem::path directory, std::string receiptSHA, std::string reviewerSHA);

}  // namespace vantoro::NativeOriginalFrameReview
