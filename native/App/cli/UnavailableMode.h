#pragma once

#include <string>

namespace vantoro::cli {

// A mode the entry recognises and checks but whose body this build does not
// have: one line on standard error naming the option, and status 1 (the mode
// did not run), never 0 and never the silent 2 of a refused argument.
int reportUnavailable(const std::string& option);

}  // namespace vantoro::cli
