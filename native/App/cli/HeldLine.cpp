#include "native/App/cli/HeldLine.h"

#include <cstdio>
#include <string>

#include "native/App/cli/ExitStatus.h"
#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::cli {
namespace {

std::string describe(const std::exception& error) {
    if (dynamic_cast<const JournalError*>(&error)) return std::string("JournalError.") + error.what();
    return error.what();
}

}  // namespace

int held(const char* prefix, const std::exception& error) {
    std::fprintf(stderr, "%s%s\n", prefix, describe(error).c_str());
    return failed;
}

}  // namespace vantoro::cli
