#pragma once

#include "native/App/cli/ArgumentVector.h"

namespace vantoro::cli {

// What every step of the dispatch reads: the argument vector, and the raw
// argc and argv the application object is made with.
struct ModeContext {
    int& argc;
    char** argv;
    ArgumentVector arguments;
};

}  // namespace vantoro::cli
