#include "platform/process/QuietSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <system_error>

extern char** environ;

namespace vantoro::platform::QuietSpawn {
namespace {

// posix_spawn takes mutable C strings; these vectors own the copies.
std::vector<char*> pointersTo(std::vector<std::string>& entries) {
    std::vector<char*> pointers;
    for (auto& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

pid_t start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::optional<std::vector<std::string>>& environment, Tie tie) {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (tie == Tie::detached) {
        flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const std::string name = program.string();
    std::vector<std::string> argumentCopies{name};
    argumentCopies.insert(argumentCopies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(argumentCopies);
    std::vector<std::string> environmentCopies = environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = pointersTo(environmentCopies);

    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, name.c_str(), &actions, &attributes, argv.data(), environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "Could not start " + name);
    return child;
}

}  // namespace vantoro::platform::QuietSpawn
