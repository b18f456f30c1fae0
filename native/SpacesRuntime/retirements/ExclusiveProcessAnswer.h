#pragma once

namespace vantoro {

// What the single-instance check found. A search that could not run or gave
// no answer it can read proves nothing about other processes, so it is kept
// apart from one that found another: both refuse, for different reasons.
enum class ExclusiveProcessAnswer {
    alone,
    // Another process of the application, or a transport helper, is running.
    anotherInstance,
    // The search tool failed: it ended with another status, was killed, or printed a line that names no process.
    searchFailed,
};

}  // namespace vantoro
