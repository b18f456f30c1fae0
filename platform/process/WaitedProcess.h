#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantoro::platform {

// A program run to its end for its exit status alone: it shares this
// process's standard input, its output and errors go to /dev/null, and it
// sees exactly the environment it is given.
namespace WaitedProcess {

// Blocks until `program` (started with `arguments` after argv[0] and
// exactly `environment`, "NAME=value" entries) has ended; its exit status,
// or 128 plus the number of the signal that ended it. Throws
// std::system_error when it could not be started.
int run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment);

}  // namespace WaitedProcess
}  // namespace vantoro::platform
