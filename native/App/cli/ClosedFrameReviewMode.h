#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::ClosedFrameReviewMode {

// The runner of "--inspect-closed-frame-review RUN FRAME" and
// "--review-closed-frame RUN FRAME LEDGER OBSERVATION REVIEWER WORD"
// (arguments already shaped by the dispatch): prints the inspection's JSON,
// or the review's success line, and answers 0; answers 1 after the held line
// on standard error for every failure, a wrong acknowledgement word included.
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::ClosedFrameReviewMode
