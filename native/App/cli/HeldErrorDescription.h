#pragma once

#include <exception>
#include <string>

namespace vantoro::cli {

// An error's description on a review mode's held line: a journal error,
// which has no sentence of its own, names its type and case
// ("JournalError.invalidProof"); any other error gives its own text.
std::string heldErrorDescription(const std::exception& error);

}  // namespace vantoro::cli
