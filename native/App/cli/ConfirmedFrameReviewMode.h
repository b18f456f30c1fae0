#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::ConfirmedFrameReviewMode {

// The runner of the confirmed-current frame modes (arguments already shaped
// by the dispatch): "--inspect-confirmed-current-frame RUN FRAME",
// "--review-confirmed-current-frame RUN FRAME LEDGER OBSERVATION FRAME-PIN
// REVIEWER ORIGINAL-SHA MANIFEST WORD", "--confirmed-current-restoration-pins
// RUN" and the two restorations "--restore-after-confirmed-current-review" and
// "--restore-reviewed-current-state" RUN LEDGER RECEIPT-SET REVIEWER WORD.
// Prints the JSON or the success line and answers 0; answers 1 after the held
// line on standard error for every failure, a frame id not in upper case or
// a wrong acknowledgement word included.
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::ConfirmedFrameReviewMode
