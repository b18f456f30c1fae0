#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vantoro::platform {

// A program started to outlive this process: in a session of its own, its
// standard streams on /dev/null, with this process's environment and every
// signal at its default disposition and unblocked, as a fresh start from the
// desktop would have it. Nothing of it is kept or waited for.
namespace DetachedProcess {

// Starts `program` with `arguments` (argv[1] onwards); false when it could not be started.
bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments);
// The same with exactly `environment` ("NAME=value" entries) in place of this process's.
bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::vector<std::string>& environment);

}  // namespace DetachedProcess
}  // namespace vantoro::platform
