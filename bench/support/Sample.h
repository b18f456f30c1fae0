#pragma once

#include <sys/resource.h>
#include <time.h>

#include <chrono>

namespace vantoro::bench {

// One timed run of one contender: the wall-clock time it took and the CPU
// time it cost, every thread of this process and the children it reaped.
struct Sample {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// Process-wide CPU seconds so far: this process's threads and its waited-for children.
inline double cpuSecondsSoFar() {
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& value) { return double(value.tv_sec) + double(value.tv_usec) / 1e6; };
    return double(own.tv_sec) + double(own.tv_nsec) / 1e9 + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// Times `work`: a child it starts counts only once it has been reaped, so
// work that starts one waits for its end before returning.
template <typename Work>
Sample measure(Work&& work) {
    const double cpuBefore = cpuSecondsSoFar();
    const auto begin = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - begin;
    return Sample{wall.count(), cpuSecondsSoFar() - cpuBefore};
}

}  // namespace vantoro::bench
