#pragma once

#include <exception>
#include <string>

namespace vantoro::cli {

// The error's user-facing description: its own sentence, or, for an error
// that has none (a journal error, a cancellation), the system's generic
// description of its type and code ("The operation could not be completed.
// (JournalError error 6.)").
std::string userFacingDescription(const std::exception_ptr& error);

// Writes a review mode's held line to standard error: its `prefix` (ending in
// a blank or a colon and blank), then the error's user-facing description,
// then a line feed. Answers the held exit status.
int held(const char* prefix, const std::exception_ptr& error);

}  // namespace vantoro::cli
