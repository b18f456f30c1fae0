#pragma once

#include <string>

namespace vantoro::testing {

// What one run of a mode printed and answered.
struct ModeRun {
    int status = -1;
    std::string out;
    std::string err;
};

}  // namespace vantoro::testing
