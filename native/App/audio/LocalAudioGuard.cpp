#include "native/App/audio/LocalAudioGuard.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "native/App/audio/AudioGuardReadiness.h"
#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/AudioMuteJournalHeld.h"
#include "platform/files/BundleInfo.h"
#include "platform/tasks/Clock.h"
#include "platform/files/Directories.h"
#include "platform/tasks/MainQueue.h"

namespace vantoro {
namespace {

using Held = AudioMuteJournalFailure;
constexpr auto pollInterval = std::chrono::milliseconds(10);

double uptime() { return platform::Clock::current().uptimeSeconds(); }

// A from-scratch environment: the search path, the home and the session.
// Where this platform names the user's data directory or the simulated Mac
// by a variable, the child gets it too, so that it sees the same
// Application Support and the same machine as its parent.
std::vector<std::string> guardEnvironment(const std::string& session) {
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + platform::Directories::home().string(),
                                         "VANTORO_AUDIO_GUARD_SESSION=" + session};
    for (const char* name : {"XDG_DATA_HOME", "VANTORO_SIM_STATE"}) {
        if (const char* value = ::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

std::filesystem::path ownExecutable() {
    const auto bundle = platform::BundleInfo::main();
    if (!bundle) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), "main bundle");
    return bundle->executable();
}

}  // namespace

LocalAudioGuard::LocalAudioGuard() : alive_(std::make_shared<LocalAudioGuard*>(this)) {}

LocalAudioGuard::~LocalAudioGuard() {
    alive_.reset();
    std::lock_guard guard(lock_);
    if (current_) current_->input.reset();
}

void LocalAudioGuard::setHandlers(std::function<void()> failure, std::function<void()> released) {
    std::lock_guard guard(lock_);
    failureHandler_ = std::move(failure);
    releasedHandler_ = std::move(released);
}

QCoro::Task<void> LocalAudioGuard::begin(platform::CancellationToken token) {
    std::shared_ptr<AudioGuardRunning> existing;
    bool keep = false;
    {
        std::lock_guard guard(lock_);
        existing = current_;
        keep = existing && existing->ready && existing->running() && existing->identity;
    }
    if (keep) {
        requireHeld(existing->identity->pid == existing->pid(), "current guard changed");
        requireConnectionReady();
        co_return;
    }
    if (existing) retire();
    uint64_t fence = 0;
    {
        std::lock_guard guard(lock_);
        fence = generation_;
    }
    co_await awaitRestoration();
    token.checkCancellation();
    {
        std::lock_guard guard(lock_);
        if (generation_ != fence || current_) throw platform::CancellationError();
    }
    const auto session = AudioMuteJournal::prepare();
    // From before the launch: the child's start takes real time the clock cannot see.
    auto readiness = std::make_shared<AudioGuardReadiness>(platform::Clock::current().outsideWait());
    auto running = launch(session, fence, token, readiness);
    co_await proveReady(std::move(running), fence, std::move(readiness), token);
}

std::shared_ptr<AudioGuardRunning> LocalAudioGuard::launch(const AudioMuteSession& session, uint64_t fence,
                                                           const platform::CancellationToken& token,
                                                           const std::shared_ptr<AudioGuardReadiness>& readiness) {
    auto running = std::make_shared<AudioGuardRunning>();
    running->session = session;
    platform::PipedProcess::Handlers handlers;
    handlers.output = [readiness](std::vector<uint8_t> bytes, double) { readiness->receive(bytes); };
    handlers.outputEnded = [readiness] { readiness->receive({}); };
    // The watcher never owns the Running: the process handle it belongs to
    // joins the watcher when destroyed, which must happen elsewhere.
    handlers.terminated = [alive = std::weak_ptr(alive_), ended = running->ended, which = std::weak_ptr(running)](int status) {
        ended->store(status);
        platform::MainQueue::async([alive, which, status] {
            const auto self = alive.lock();
            const auto running = which.lock();
            if (self && running) (*self)->terminated(*running, status);
        });
    };
    std::unique_lock guard(lock_);
    if (generation_ != fence || current_ || token.isCancelled()) throw platform::CancellationError();
    current_ = running;
    try {
        running->process = platform::PipedProcess::launch(ownExecutable(), {"--local-audio-guard"}, guardEnvironment(session.id),
                                                          std::move(handlers));
    } catch (...) {
        current_.reset();
        retiring_.push_back(running);
        running->input.reset();
        throw;
    }
    running->input = running->process->takeInput();
    if (const auto birth = AudioMuteJournalFiles::birth(running->pid())) {
        running->identity = AudioMuteIdentity{running->pid(), *birth};
    }
    return running;
}

QCoro::Task<void> LocalAudioGuard::proveReady(std::shared_ptr<AudioGuardRunning> running, uint64_t fence,
                                              std::shared_ptr<AudioGuardReadiness> readiness, platform::CancellationToken token) {
    const double start = uptime();
    while (!readiness->result()) {
        if (uptime() - start >= readinessSeconds) {
            readiness->expire();
            break;
        }
        co_await platform::Clock::current().pause(pollInterval);
    }
    const auto ready = *readiness->result();
    std::optional<AudioMuteIdentity> identity;
    bool stillCurrent = false;
    {
        std::lock_guard guard(lock_);
        stillCurrent = current_ == running && generation_ == fence;
        identity = running->identity;
    }
    try {
        requireHeld(ready && ready->muted && ready->session == running->session.id && ready->pid == running->pid() && identity &&
                        identity->birth == ready->birth && stillCurrent && running->running() && !token.isCancelled(),
                    "readiness not proven");
        AudioMuteJournal::requireActive(running->session, *identity);
    } catch (...) {
        retire(running.get());
        throw;
    }
    {
        std::lock_guard guard(lock_);
        if (current_ == running && generation_ == fence && !token.isCancelled()) {
            running->ready = true;
            co_return;
        }
    }
    retire(running.get());
    throw platform::CancellationError();
}

bool LocalAudioGuard::retire(const AudioGuardRunning* process) {
    std::shared_ptr<AudioGuardRunning> moved;
    {
        std::lock_guard guard(lock_);
        if (process && current_.get() != process) return false;
        ++generation_;
        moved = std::exchange(current_, nullptr);
        if (!moved) return true;
        retiring_.push_back(moved);
        if (moved->running()) moved->exitAwaited = platform::Clock::current().outsideWait();
    }
    moved->input.reset();
    return true;
}

void LocalAudioGuard::terminated(AudioGuardRunning& running, int status) {
    {
        std::lock_guard guard(lock_);
        running.exitAwaited.release();
    }
    if (!retire(&running)) return;
    std::function<void()> handler;
    {
        std::lock_guard guard(lock_);
        handler = status == 0 && releasedHandler_ ? releasedHandler_ : failureHandler_;
    }
    if (handler) handler();
}

QCoro::Task<void> LocalAudioGuard::awaitRestoration() {
    const double start = uptime();
    for (;;) {
        bool anyRunning = false;
        {
            std::lock_guard guard(lock_);
            anyRunning = std::ranges::any_of(retiring_, [](const auto& running) { return running->running(); });
        }
        if (!anyRunning || uptime() - start >= restorationSeconds) break;
        co_await platform::Clock::current().pause(pollInterval);
    }
    requireRestored();
}

void LocalAudioGuard::requireRestored() {
    std::vector<std::shared_ptr<AudioGuardRunning>> proven;
    uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        requireHeld(!current_ && retiring_.size() <= maximumRetiring, "a guard is current or too many are unproven");
        proven = retiring_;
        generation = generation_;
    }
    for (const auto& running : proven) proveRetired(*running);
    AudioMuteJournal::requireNoPending(std::nullopt);
    std::lock_guard guard(lock_);
    requireHeld(!current_ && generation_ == generation, "a guard started meanwhile");
    std::erase_if(retiring_, [&](const auto& running) { return std::ranges::find(proven, running) != proven.end(); });
}

void LocalAudioGuard::proveRetired(const AudioGuardRunning& running) {
    const auto ownBirth = AudioMuteJournalFiles::birth(::getpid());
    requireHeld(!running.running() && running.identity && running.session.parentPID == ::getpid() && ownBirth &&
                    *ownBirth == running.session.parentBirth && running.identity->pid == running.pid() && running.exitedCleanly(),
                "retired guard did not exit cleanly");
    AudioMuteJournal::completeEpisodes(running.session, *running.identity, AudioMuteJournalFiles::root());
}

void LocalAudioGuard::requireConnectionReady() {
    std::shared_ptr<AudioGuardRunning> current;
    std::optional<AudioMuteIdentity> identity;
    uint64_t generation = 0;
    {
        std::lock_guard guard(lock_);
        current = current_;
        identity = current ? current->identity : std::nullopt;
        generation = generation_;
        if (current && !current->ready) current.reset();
    }
    if (!current) {
        requireRestored();
        return;
    }
    const auto birth = identity ? AudioMuteJournalFiles::birth(identity->pid) : std::nullopt;
    requireHeld(current->running() && identity && identity->pid == current->pid() && birth && *birth == identity->birth,
                "current guard is not the process it reported");
    AudioMuteJournal::requireActive(current->session, *identity);
    std::lock_guard guard(lock_);
    requireHeld(
        current_ == current && current->ready && current->identity == identity && generation_ == generation && current->running(),
        "current guard changed meanwhile");
}

}  // namespace vantoro
