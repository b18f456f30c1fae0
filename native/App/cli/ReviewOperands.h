#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include <QCoro/QCoroTask>

#include "native/App/cli/ArgumentVector.h"
#include "native/SpacesRuntime/retiring/CensusRetirementPins.h"

namespace vantoro::cli::ReviewOperands {

// The whole file at `path` as it is: an earlier build's manifest is the
// operator's copy, read without the receipt files' conditions (its hash is
// what the review compares). A file that cannot be read is a
// std::system_error.
std::string plainManifest(const std::string& path);

// The "current" Space number an inspection printed: decimal digits with an
// optional leading "+", fitting 64 bits and not 0; JournalError::invalidProof
// otherwise.
uint64_t currentNumber(const std::string& text);

// The pins of a census retirement's twelve arguments: the current number
// (9), then the acknowledgement `word` (11), each JournalError::invalidProof
// when refused, and only then the plain manifest (7), so a refused command
// never opens the file; the visit, intents, baseline, original and reviewer
// pins (3, 4, 5, 6, 8) and the observation pin (10) as they are.
CensusRetirementPins censusRetirementPins(const ArgumentVector& arguments, const char* word);

// The common end of a review mode: awaits `operation`, prints the text it
// answers with a line feed and answers the done status; on any error writes
// the held line with `heldPrefix` and answers the held status.
QCoro::Task<int> printOrHold(QCoro::Task<std::string> operation, const char* heldPrefix);

// A review mode's operation on the run directory `directory`: answers the
// text it prints on success.
using RunOperation = QCoro::Task<std::string> (*)(ArgumentVector arguments, std::filesystem::path directory);

// The body of a review mode on the run named at position 2: `operation` on
// that run's directory under the runs root, ended as printOrHold ends it.
QCoro::Task<int> performOnRun(ArgumentVector arguments, RunOperation operation, const char* heldPrefix);

}  // namespace vantoro::cli::ReviewOperands
