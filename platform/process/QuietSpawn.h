#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantoro::platform {

// The one way this application starts a program it does not talk to: its
// output and errors on /dev/null, every signal at its default disposition and
// unblocked (a fresh start, whatever this process has masked).
namespace QuietSpawn {

enum class Tie {
    // Shares this process's session and standard input; the caller waits for it.
    waited,
    // In a session of its own with standard input from /dev/null, so it
    // outlives this process and its terminal.
    detached,
};

// Starts `program` with `arguments` (argv[1] onwards) and exactly
// `environment` ("NAME=value" entries), or this process's environment when
// there is none; its pid. Throws std::system_error when it could not be started.
pid_t start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::optional<std::vector<std::string>>& environment, Tie tie);

}  // namespace QuietSpawn
}  // namespace vantoro::platform
