#include "platform/process/DetachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace vantoro::platform::DetachedProcess {

namespace {

bool spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments, char* const* environment) {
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    std::string name = program.string();
    std::vector<std::string> copies = arguments;
    argv.push_back(name.data());
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, name.c_str(), &actions, &attributes, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0;
}

}  // namespace

bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    return spawn(program, arguments, environ);
}

bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::vector<std::string>& environment) {
    std::vector<std::string> copies = environment;
    std::vector<char*> entries;
    for (auto& entry : copies) entries.push_back(entry.data());
    entries.push_back(nullptr);
    return spawn(program, arguments, entries.data());
}

}  // namespace vantoro::platform::DetachedProcess
