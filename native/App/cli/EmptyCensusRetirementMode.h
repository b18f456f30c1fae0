#pragma once

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli::EmptyCensusRetirementMode {

// The runner of "--inspect-unarmed-desktop-census RUN" and
// "--retire-unarmed-desktop-census RUN LEDGER INTENTS BASELINE ORIGINAL-SHA
// ORIGINAL-MANIFEST REVIEWER CURRENT OBSERVATION WORD" (arguments already
// shaped by the dispatch): prints the inspection's JSON, or the retirement's
// success line, and answers 0; answers 1 after the held line on standard
// error for every failure, a bad current number, a wrong word and an
// unreadable manifest included (the manifest is read only after both).
QCoro::Task<int> run(ArgumentVector arguments);

}  // namespace vantoro::cli::EmptyCensusRetirementMode
