#pragma once

#include <string>

namespace vantoro::shell {

// One approved browser as its row in the window shows it.
struct ApprovedRow {
    std::string label;
    std::string detail;
};

}  // namespace vantoro::shell
