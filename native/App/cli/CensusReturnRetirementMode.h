#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::CensusReturnRetirementMode {

// The runner of "--inspect-census-return-retirement RUN" and
// "--retire-census-return-observed RUN VISIT INTENTS BASELINE ORIGINAL-SHA
// ORIGINAL-MANIFEST REVIEWER CURRENT OBSERVATION WORD" (arguments already
// shaped by the dispatch): prints the inspection's JSON, or the retirement's
// success line, and answers 0; answers 1 after the held line on standard
// error for every failure, a bad current number, a wrong word and an
// unreadable manifest included (the manifest is read only after both).
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::CensusReturnRetirementMode
