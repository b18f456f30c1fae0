#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/FileDescriptor.h"

namespace vantoro::platform {

// A child process spoken to over two pipes: the parent writes its standard
// input, a watcher thread of the child's own reads its standard output and
// waits for its end; its standard error goes to the null device.
//
// The watcher reports, on its own thread and in this order per event: the
// bytes the child wrote, the end of its output, its termination. When the
// output ends because the child itself ended, the termination (the more
// telling report) comes first: an end of output waits up to `outputEndGrace`
// for the termination before it is reported alone. Output the child wrote
// before it ended is always reported before its termination.
class PipedProcess {
public:
    struct Handlers {
        // Bytes as one read returned them, with the uptime (platform clock,
        // seconds) at which they were read.
        std::function<void(std::vector<uint8_t> bytes, double readUptime)> output;
        std::function<void()> outputEnded;
        // The termination status: the exit status, or the number of the
        // signal that ended the child.
        std::function<void(int status)> terminated;
    };

    static constexpr auto outputEndGrace = std::chrono::milliseconds(200);
    // How long a child asked to terminate by the destructor may take before it is killed.
    static constexpr auto terminationGrace = std::chrono::seconds(2);

    // Launches `executable` with no arguments (its path as argv[0]), exactly
    // `environment` ("NAME=value" entries), default signal dispositions, an
    // empty signal mask and no descriptors but the three standard ones.
    // Throws std::system_error (the launch error of the executable included).
    static std::unique_ptr<PipedProcess> launch(const std::filesystem::path& executable,
                                                const std::vector<std::string>& environment, Handlers handlers);
    // The same, with `arguments` after argv[0].
    static std::unique_ptr<PipedProcess> launch(const std::filesystem::path& executable,
                                                const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& environment, Handlers handlers);

    // Linux has no per-pipe flag against SIGPIPE: a write to a pipe whose
    // reader is gone fails with EPIPE only while the signal is ignored by the
    // whole process. Idempotent; throws std::system_error.
    static void ignoreBrokenPipeSignal();

    // Stops reporting; a child still running is asked to terminate, killed
    // when it has not ended after `terminationGrace`, and reaped.
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The write end of the child's standard input; the first call takes it over.
    FileDescriptor takeInput() { return std::move(input_); }
    // Asks the child to terminate (SIGTERM); nothing once it has been reaped.
    void terminate() const;
    // True until the watcher has seen both the end of the output and the termination.
    bool isWatching() const { return watching_; }

private:
    PipedProcess(pid_t pid, FileDescriptor input, FileDescriptor output, FileDescriptor pidfd, Handlers handlers);
    void watch();
    bool readOutput();   // one read; false once the output has ended
    void drainOutput();  // what the child left in the pipe, after it ended
    void reportOutputEnd();
    int reap();
    void signal(int number) const;

    pid_t pid_;
    FileDescriptor input_;
    FileDescriptor output_;
    FileDescriptor pidfd_;
    FileDescriptor wake_;
    Handlers handlers_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> reaped_ = false;
    std::atomic<bool> watching_ = true;
    // Watcher thread only.
    enum class OutputState { open, ended, reported };
    OutputState outputState_ = OutputState::open;
    std::thread watcher_;
};

}  // namespace vantoro::platform
