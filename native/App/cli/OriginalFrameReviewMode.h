#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::OriginalFrameReviewMode {

// The runner of "--inspect-original-frame-review RUN FRAME",
// "--inspect-owner-frame-review RUN FRAME",
// "--review-original-frame RUN FRAME LEDGER ORIGINAL-SHA ORIGINAL-MANIFEST
// REVIEWER OBSERVATION CURRENT WORD", "--review-owner-frame" (the same, then
// the frame pin before the word) and "--restore-after-original-frame-review
// RUN RECEIPT REVIEWER" (arguments already shaped by the dispatch): prints
// the inspection's JSON or the step's success line and answers 0; answers 1
// after the held line on standard error for every failure, a wrong word or
// current number included (checked before the manifest is opened).
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::OriginalFrameReviewMode
