#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace vantoro::testing {

// Starts `program` with `arguments` and waits until it stops itself (SIGSTOP)
// at the step it was told; its pid, or 0 (with a failure recorded) when it
// could not start or ended without stopping.
inline pid_t startUntilStopped(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << program << " did not start";
        return 0;
    }
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
        ADD_FAILURE() << program << " did not reach its step (status " << status << ")";
        return 0;
    }
    return pid;
}

// Lets a stopped child go on and waits for it; its exit status, or -1 when it
// did not exit normally.
inline int continueToExit(pid_t pid) {
    if (kill(pid, SIGCONT) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Starts `program` with `arguments`, waits until it stops itself (SIGSTOP) at
// the step it was told and kills it there with SIGKILL: a crash at exactly
// that point. A child that ends without stopping fails the test.
inline void killWhenStopped(const std::string& program, const std::vector<std::string>& arguments) {
    const pid_t pid = startUntilStopped(program, arguments);
    ASSERT_NE(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace vantoro::testing
