#pragma once

#include <cstdint>

namespace vantoro::platform {

// What `kill(pid, 0)` said of a process: whether a signal could reach it,
// without sending one. `result` is 0 or -1; `error` is the error number of a
// -1 (ESRCH: no such process, EPERM: another user's), else 0.
struct SignalZeroSample {
    int32_t result = 0;
    int32_t error = 0;

    bool operator==(const SignalZeroSample&) const = default;

    // Real pids go to the kernel; the simulated Mac's pids (above
    // kLargestLinuxPid) are answered by the machine as one call of
    // "signalZero": (0, 0) while the app runs, (-1, ESRCH) once its process
    // ended. A "fail" rule answers -1 with its integer value as the error
    // (ESRCH without one). A pid below 1 names no single process and is
    // answered (-1, EINVAL) without a signal.
    static SignalZeroSample of(int32_t pid);
};

}  // namespace vantoro::platform
