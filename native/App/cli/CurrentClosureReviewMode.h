#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::CurrentClosureReviewMode {

// The runner of "--inspect-current-closure RUN ANCHOR" and
// "--review-current-closure RUN ANCHOR LEDGER OBSERVATION REVIEWER
// ORIGINAL-SHA MANIFEST WORD" (arguments already shaped by the dispatch):
// prints the inspection's JSON, or the review's success line, and answers 0;
// answers 1 after the held line on standard error for every failure, a wrong
// acknowledgement word included.
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::CurrentClosureReviewMode
