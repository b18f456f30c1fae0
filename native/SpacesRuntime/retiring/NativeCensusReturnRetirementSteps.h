#pragma once

#include <filesystem>

#include <QCoro/QCoroTask>

#include "native/SpacesRuntime/retirements/NativeCensusReturnRetirement.h"
#include "native/SpacesRuntime/retiring/CensusRetirementPins.h"

namespace vantoro::NativeCensusReturnRetirement {

// Retires the unknown census return of `directory` against the operator's
// pins: under the all-runs writer lock (the run under recovery, no dirty
// sibling; no single-instance check) the run's files and this build are
// proven as pinned, then with local input watched the present state is
// observed three times 100 ms apart, each admitted and equal to the pins,
// the receipt is built from the third and checked as a stored one, and a
// final observation must still match before the receipt is written once.
// A pin, a round or a run that differs is JournalError::invalidProof; input
// before a round, or input or a difference at the final observation, is
// NativeSpaceFailure::cancelled; an existing receipt JournalError::
// recoveryOnly. The lock's and the steps' errors pass on. Nothing is written
// unless every check passed.
QCoro::Task<void> retire(std::filesystem::path directory, CensusRetirementPins pins);

}  // namespace vantoro::NativeCensusReturnRetirement
