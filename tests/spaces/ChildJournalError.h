#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/JournalError.h"

namespace vantoro::testing {

// journalErrorOf run in a forked child that an alarm ends after 10 s, so an
// action that blocks fails the test instead of hanging the suite. The actions
// tested here open FIFOs, whose blocking open never returns by itself, so the
// alarm alone tells a wait from a refusal; a shorter bound on the answer only
// measured how busy the machine was.
inline JournalError::Case journalErrorInChild(const std::function<void()>& action) {
    constexpr int kReturned = 100;
    constexpr int kOtherError = 101;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(10);
        int code = kReturned;
        try {
            action();
        } catch (const JournalError& error) {
            code = static_cast<int>(error.value());
        } catch (...) {
            code = kOtherError;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << (WTERMSIG(status) == SIGALRM ? "the action blocked until the alarm" : "the child died of a signal");
    } else if (WEXITSTATUS(status) == kReturned) {
        ADD_FAILURE() << "no JournalError was thrown";
    } else if (WEXITSTATUS(status) == kOtherError) {
        ADD_FAILURE() << "another error than a JournalError was thrown";
    } else {
        return static_cast<JournalError::Case>(WEXITSTATUS(status));
    }
    return JournalError::Case::bound;
}

}  // namespace vantoro::testing
