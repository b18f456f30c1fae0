#include "native/App/cli/UnavailableMode.h"

#include <cstdio>

namespace vantoro::cli {

int reportUnavailable(const std::string& option) {
    std::fprintf(stderr, "%s: this mode is not available in this build.\n", option.c_str());
    return 1;
}

}  // namespace vantoro::cli
