#pragma once

#include <string>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retirements/NativeEmptyCensusRetirement.h"
#include "native/SpacesRuntime/retiring/CensusRetirementPins.h"

namespace vantoro::NativeEmptyCensusRetirement {

// Retires the census of `run` (canonical upper-case UUID text, refused before
// any file is read) that recorded no visit, against the operator's pins
// (`visitSHA` is the census journal's ledger pin): under the all-runs writer
// lock (the run under recovery, no dirty sibling; no single-instance check)
// the run's files and this build are proven as pinned, then with local input
// watched the present state is observed three times 100 ms apart with
// Mission Control closed, each equal to the pins and to the one before; the
// receipt (format 2) is built from the third and checked as a stored one, and
// after one turn of the main thread a final observation must still match and
// the receipt still validate before it is written once. A pin, a round or a
// run that differs is JournalError::invalidProof; input, or a difference at
// the final observation, is NativeSpaceFailure::cancelled; an existing
// receipt JournalError::recoveryOnly. The lock's and the steps' errors pass
// on. Nothing is written unless every check passed.
QCoro::Task<void> retire(std::string run, CensusRetirementPins pins);

}  // namespace vantoro::NativeEmptyCensusRetirement
