#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::PartialFrameCorrectionMode {

// The runner of "--inspect-partial-frame-correction RUN",
// "--review-partial-frame-correction RUN OBSERVATION FRAME EVIDENCE REVIEWER
// WORD" and "--correct-reviewed-partial-frame RUN RECEIPT REVIEWER WORD"
// (arguments already shaped by the dispatch), for the incident this build
// serves (none of its own: every step is then held with
// JournalError.invalidProof before it looks at anything): prints the
// inspection's JSON or the step's success line and answers 0; answers 1 after
// the held line on standard error for every failure, a wrong word included.
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::PartialFrameCorrectionMode
