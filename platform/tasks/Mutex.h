#pragma once

#include <mutex>

#include "platform/tasks/ThreadAnnotations.h"

namespace vantoro::platform {

// A mutex the thread safety analysis knows as a lock: the standard one
// carries no annotations, so members it guards could not be checked.
// Held through MutexLock.
class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

}  // namespace vantoro::platform
