#include "native/App/cli/SingleInstance.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/BundleInfo.h"
#include "platform/mac/RunningApplication.h"

extern char** environ;

namespace vantoro::cli::SingleInstance {
namespace {

enum class OtherLines { allowedForThisProcess, refused };

// What pgrep printed, or nothing when it did not start or ended otherwise
// than with 0 (found) or 1 (none found).
std::optional<std::string> pgrepOutput(const std::filesystem::path& pgrep, const std::string& name) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = pgrep.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("-x"), const_cast<char*>(name.c_str()),
                            nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0) output.append(buffer, static_cast<size_t>(got));
        }
    }
    close(pipeEnds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) return std::nullopt;
    return output;
}

// Text that is not UTF-8 cannot pass: every line that counts must be a
// decimal number.
bool linesNameOnlyThisProcess(const std::string& output, OtherLines lines) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (lines == OtherLines::refused) return false;
        int32_t pid = 0;
        const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), pid);
        if (error != std::errc() || end != line.data() + line.size() || pid != getpid()) return false;
    }
    return true;
}

bool onlyThisProcessNamed(const std::filesystem::path& pgrep, const std::string& name, OtherLines lines) {
    const auto output = pgrepOutput(pgrep, name);
    return output && linesNameOnlyThisProcess(*output, lines);
}

}  // namespace

std::string bundleIdentifier() {
    const auto bundle = platform::BundleInfo::main();
    return bundle && !bundle->identifier.empty() ? bundle->identifier : "com.vantoro.mac";
}

bool runningInstanceAlone() {
    const auto apps = platform::RunningApplication::withBundleIdentifier(bundleIdentifier());
    return std::all_of(apps.begin(), apps.end(), [](const auto& app) { return app.pid == getpid(); });
}

bool exclusiveProcess(const std::filesystem::path& pgrep) {
    return runningInstanceAlone() && onlyThisProcessNamed(pgrep, "VantoroMac", OtherLines::allowedForThisProcess) &&
           onlyThisProcessNamed(pgrep, "mac-transport", OtherLines::refused);
}

}  // namespace vantoro::cli::SingleInstance
