#pragma once

#include <optional>

namespace vantoro::cli {

// The entry's one pass over the argument vector: the first test that matches
// selects a one-shot mode, which is checked and run to its end. Answers the
// mode's exit status, or nothing when no test matched and the regular
// application is to start. An option the sequence does not know is never an
// error.
std::optional<int> runSelectedMode(int& argc, char** argv);

}  // namespace vantoro::cli
