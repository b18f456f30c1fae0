#pragma once

#include <exception>

namespace vantoro::cli {

// Writes a review mode's held line to standard error: its `prefix` (ending in
// a blank), then the error's description (a journal error as "JournalError."
// and its case, any other error as its own text), then a line feed. Answers
// the held exit status.
int held(const char* prefix, const std::exception& error);

}  // namespace vantoro::cli
