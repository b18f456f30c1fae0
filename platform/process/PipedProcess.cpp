#include "platform/process/PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <chrono>
#include <optional>
#include <system_error>

#include "platform/tasks/Clock.h"

namespace vantoro::platform {
namespace {

using Steady = std::chrono::steady_clock;

std::system_error systemError(int code, const char* what) { return {code, std::generic_category(), what}; }

std::pair<FileDescriptor, FileDescriptor> makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw systemError(errno, "pipe");
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// posix_spawn's attribute and file-action objects, released on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Through syscall(): the C library's own declarations of these lack C linkage in C++.
int openProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int sendSignal(int pidfd, int number) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, number, nullptr, 0)); }

int waitMilliseconds(std::optional<Steady::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Steady::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, std::numeric_limits<int>::max()));
}

}  // namespace

void PipedProcess::ignoreBrokenPipeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGPIPE, &action, nullptr) != 0) throw systemError(errno ? errno : EIO, "sigaction");
}

std::unique_ptr<PipedProcess> PipedProcess::launch(const std::filesystem::path& executable,
                                                   const std::vector<std::string>& environment, Handlers handlers) {
    return launch(executable, {}, environment, std::move(handlers));
}

std::unique_ptr<PipedProcess> PipedProcess::launch(const std::filesystem::path& executable,
                                                   const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& environment, Handlers handlers) {
    auto [inputRead, inputWrite] = makePipe();
    auto [outputRead, outputWrite] = makePipe();

    SpawnSetup setup;
    // The parent's ignored signals and blocked mask (SIGPIPE among them) are not the child's business.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_adddup2(&setup.actions, inputRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, outputWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);

    const std::string path = executable.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (const int error = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data())) {
        throw systemError(error, "posix_spawn");
    }
    inputRead.reset();
    outputWrite.reset();
    FileDescriptor pidfd(openProcessDescriptor(pid));
    if (!pidfd) {
        const int error = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw systemError(error, "pidfd_open");
    }
    ::fcntl(outputRead.get(), F_SETFL, ::fcntl(outputRead.get(), F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<PipedProcess>(
        new PipedProcess(pid, std::move(inputWrite), std::move(outputRead), std::move(pidfd), std::move(handlers)));
}

PipedProcess::PipedProcess(pid_t pid, FileDescriptor input, FileDescriptor output, FileDescriptor pidfd,
                           Handlers handlers)
    : pid_(pid),
      input_(std::move(input)),
      output_(std::move(output)),
      pidfd_(std::move(pidfd)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      handlers_(std::move(handlers)) {
    if (!wake_) {
        const int error = errno;
        signal(SIGKILL);
        reap();
        throw systemError(error, "eventfd");
    }
    watcher_ = std::thread([this] { watch(); });
    pthread_setname_np(watcher_.native_handle(), "helper-watch");
}

PipedProcess::~PipedProcess() {
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
    watcher_.join();
}

void PipedProcess::signal(int number) const {
    if (!reaped_) sendSignal(pidfd_.get(), number);
}

void PipedProcess::terminate() const { signal(SIGTERM); }

int PipedProcess::reap() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
}

bool PipedProcess::readOutput() {
    std::vector<uint8_t> bytes(64 * 1024);
    const ssize_t count = ::read(output_.get(), bytes.data(), bytes.size());
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (count <= 0) {
        output_.reset();
        outputState_ = OutputState::ended;
        return false;
    }
    bytes.resize(static_cast<size_t>(count));
    const double uptime = Clock::current().uptimeSeconds();
    if (!stopping_ && handlers_.output) handlers_.output(std::move(bytes), uptime);
    return true;
}

void PipedProcess::drainOutput() {
    // Bounded: a grandchild that inherited the pipe may go on writing.
    for (int reads = 0; outputState_ == OutputState::open && reads < 64; ++reads) {
        pollfd ready{output_.get(), POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || !readOutput()) return;
    }
}

void PipedProcess::reportOutputEnd() {
    outputState_ = OutputState::reported;
    if (!stopping_ && handlers_.outputEnded) handlers_.outputEnded();
}

// The watcher's loop. An end of output waits up to `outputEndGrace` for the
// termination; in shutdown nothing is reported any more and the child is
// killed once `killAt` has passed.
void PipedProcess::watch() {
    bool exited = false;
    bool shuttingDown = false;
    std::optional<Steady::time_point> endedAt;
    std::optional<Steady::time_point> killAt;
    while (!(exited && outputState_ == OutputState::reported)) {
        if (stopping_ && !shuttingDown) {
            shuttingDown = true;
            output_.reset();
            outputState_ = OutputState::reported;
            terminate();
            killAt = Steady::now() + terminationGrace;
            if (exited) break;
        }
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {wake_.get(), POLLIN, 0};
        const nfds_t pidIndex = count;
        if (!exited) fds[count++] = {pidfd_.get(), POLLIN, 0};
        const nfds_t outputIndex = count;
        if (outputState_ == OutputState::open) fds[count++] = {output_.get(), POLLIN, 0};
        std::optional<Steady::time_point> deadline = killAt;
        if (outputState_ == OutputState::ended && endedAt) deadline = *endedAt + outputEndGrace;
        if (::poll(fds, count, waitMilliseconds(deadline)) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) {
            uint64_t wakes = 0;
            [[maybe_unused]] const auto read = ::read(wake_.get(), &wakes, sizeof wakes);
        }

        if (outputIndex < count && fds[outputIndex].revents != 0 && !readOutput()) endedAt = Steady::now();
        if (!exited && fds[pidIndex].revents != 0) {
            drainOutput();
            const int status = reap();
            exited = true;
            if (!stopping_ && handlers_.terminated) handlers_.terminated(status);
        }
        if (outputState_ == OutputState::ended &&
            (exited || !endedAt || Steady::now() >= *endedAt + outputEndGrace)) {
            reportOutputEnd();
        }
        if (killAt && !exited && Steady::now() >= *killAt) {
            signal(SIGKILL);
            killAt.reset();
        }
    }
    if (!exited) reap();
    watching_ = false;
}

}  // namespace vantoro::platform
