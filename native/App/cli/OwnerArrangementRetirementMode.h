#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::OwnerArrangementRetirementMode {

// The runner of "--inspect-owner-arrangement-retirement RUN" and
// "--retire-owner-arrangement RUN FINGERPRINTS OBSERVATION REVIEWER MANIFEST
// WORD" (arguments already shaped by the dispatch): prints the inspection's
// JSON, or the retirement's success line, and answers 0; answers 1 after the
// held line on standard error for every failure, a wrong word and a manifest
// that fails the guarded read included (the manifest is read after the word).
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::OwnerArrangementRetirementMode
