#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::OwnedDisplayRetirementMode {

// The runner of "--inspect-owned-display-retirement RUN UUID" and
// "--review-owned-display-retirement RUN UUID LEDGER METADATA OBSERVATION
// REVIEWER MANIFEST WORD" (arguments already shaped by the dispatch): prints
// the inspection's JSON, or the retirement's success line, and answers 0;
// answers 1 after the held line on standard error for every failure, a wrong
// acknowledgement word and an unreadable manifest included.
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::OwnedDisplayRetirementMode
