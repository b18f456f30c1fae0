#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "native/App/audio/AudioMuteIdentity.h"
#include "native/App/audio/AudioMuteSession.h"
#include "platform/files/FileDescriptor.h"
#include "platform/process/PipedProcess.h"
#include "platform/tasks/OutsideWait.h"

namespace vantoro {

// One launched guard process, from its launch until its restoration is
// proven. Fields but `ended` are guarded by the owning LocalAudioGuard's lock.
struct AudioGuardRunning {
    AudioMuteSession session;
    std::unique_ptr<platform::PipedProcess> process;
    // The parent's end of the guard's standard input: closing it is the stop order.
    platform::FileDescriptor input;
    // Read right after the launch; absent when the birth could not be read.
    std::optional<AudioMuteIdentity> identity;
    // The readiness proof passed.
    bool ready = false;
    // Set by the process's watcher when it has been reaped: its exit status,
    // or the signal that ended it. A signal number is never 0, so 0 is only
    // ever a clean exit. Shared with the watcher, which never holds the
    // process itself.
    std::shared_ptr<std::atomic<int>> ended = std::make_shared<std::atomic<int>>(stillRunning);
    // Marks the wait for its exit on the clock, from the stop order of a
    // running guard until the main thread takes in its termination.
    platform::OutsideWait exitAwaited;

    static constexpr int stillRunning = -1;

    // Launched and not yet reaped.
    bool running() const { return process && ended->load() == stillRunning; }
    bool exitedCleanly() const { return process && ended->load() == 0; }
    int32_t pid() const { return process ? process->pid() : 0; }
};

}  // namespace vantoro
