#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/DurableFileOperations.h"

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

// The durable-file calls of this process passed on to the system's, except
// that the process stops itself (SIGSTOP) before its `stopBefore`th call
// (counted from 1, every kind of call counted).
class StopBeforeCall final : public platform::DurableFileOperations {
public:
    explicit StopBeforeCall(size_t stopBefore) : stopBefore_(stopBefore), installation_(*this) {}

    int createExclusive(int directory, const char* name, mode_t mode) override {
        count();
        return system().createExclusive(directory, name, mode);
    }
    std::error_code writeAll(const platform::FileDescriptor& file, std::string_view bytes) override {
        count();
        return system().writeAll(file, bytes);
    }
    int syncFile(int file) override {
        count();
        return system().syncFile(file);
    }
    int syncDirectory(int directory) override {
        count();
        return system().syncDirectory(directory);
    }
    int rename(int fromDirectory, const char* from, int toDirectory, const char* to, unsigned flags) override {
        count();
        return system().rename(fromDirectory, from, toDirectory, to, flags);
    }
    int removeName(int directory, const char* name) override {
        count();
        return system().removeName(directory, name);
    }

private:
    void count() {
        if (++calls_ == stopBefore_) raise(SIGSTOP);
    }

    size_t stopBefore_;
    size_t calls_ = 0;
    Installation installation_;
};

// How a forked writer ended.
enum class ForkedWrite { killed, finished };

// Forks a child that runs `write` and stops itself before its `call`th
// durable-file call, and kills it there with SIGKILL (killed): a crash at
// exactly that point. When the write ends before that call the child exits
// and is reaped (finished); a write that failed fails the test.
inline ForkedWrite killBeforeCall(size_t call, const std::function<void()>& write) {
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 0;
        try {
            StopBeforeCall stop(call);
            write();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "the forked write failed: %s\n", error.what());
            status = 1;
        } catch (...) {
            status = 1;
        }
        _exit(status);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, WUNTRACED) != pid) {
        ADD_FAILURE() << "the forked write could not be started or waited for";
        return ForkedWrite::finished;
    }
    if (WIFSTOPPED(status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        return ForkedWrite::killed;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the forked write failed before call " << call;
    return ForkedWrite::finished;
}

}  // namespace vantoro::testing
