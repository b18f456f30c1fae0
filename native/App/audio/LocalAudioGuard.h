#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "native/App/audio/AudioGuardRunning.h"
#include "platform/tasks/CancellationToken.h"

namespace vantoro {

// The application's side of the local audio guard: starts the application's
// own executable as the guard child ("--local-audio-guard"), which mutes the
// Mac's own outputs and journals every step, and proves from the journal
// that the mute is in force or that everything was given back. It never
// kills a guard: closing the guard's standard input is the order to restore
// and exit. Used from the main thread; the child's watcher reports through
// the lock and the main queue. Destroying it closes the current guard's input.
class LocalAudioGuard {
public:
    LocalAudioGuard();
    ~LocalAudioGuard();
    LocalAudioGuard(const LocalAudioGuard&) = delete;
    LocalAudioGuard& operator=(const LocalAudioGuard&) = delete;

    // How long a guard may take to report its mute, and to exit once retired.
    static constexpr double readinessSeconds = 3.0;
    static constexpr double restorationSeconds = 3.0;
    // The most retired guards kept unproven before every proof fails.
    static constexpr size_t maximumRetiring = 16;

    // Starts a guard for a new journal session and returns once it proved its
    // mute, or re-proves an already ready guard. Throws
    // AudioMuteJournalFailure (`held`) when the proof fails or a retirement
    // overtakes the wait, CancellationError when a retirement or `token`
    // overtakes the start before its launch, std::system_error when the
    // launch fails, and what the journal throws.
    QCoro::Task<void> begin(platform::CancellationToken token = {});
    // Retires the current guard: any (`process` null) or only `process`.
    // Closes its standard input and returns at once; false when `process`
    // was given and is not the current guard.
    bool retire(const AudioGuardRunning* process = nullptr);
    // Waits up to 3 s for the retired guards to exit, then requireRestored().
    QCoro::Task<void> awaitRestoration();
    // Succeeds only when no guard is current, every retired guard exited with
    // status 0 and its episodes are completed, and no journal session is
    // pending; then forgets the proven guards. Changes nothing when it fails.
    void requireRestored();
    // The current ready guard is still the same live process with an active
    // episode; without a ready guard, requireRestored().
    void requireConnectionReady();

    // Called on the main thread when the current guard ends by itself:
    // `released` for a clean exit (when set), `failure` otherwise.
    void setHandlers(std::function<void()> failure, std::function<void()> released);

private:
    std::shared_ptr<AudioGuardRunning> launch(const AudioMuteSession& session, uint64_t fence,
                                              const platform::CancellationToken& token,
                                              const std::shared_ptr<class AudioGuardReadiness>& readiness);
    QCoro::Task<void> proveReady(std::shared_ptr<AudioGuardRunning> running, uint64_t fence,
                                 std::shared_ptr<AudioGuardReadiness> readiness, platform::CancellationToken token);
    void terminated(AudioGuardRunning& running, int status);
    void proveRetired(const AudioGuardRunning& running);

    std::mutex lock_;
    std::shared_ptr<AudioGuardRunning> current_;
    std::vector<std::shared_ptr<AudioGuardRunning>> retiring_;
    uint64_t generation_ = 0;
    std::function<void()> failureHandler_;
    std::function<void()> releasedHandler_;
    // Watchers and queued blocks check this before they reach the guard.
    std::shared_ptr<LocalAudioGuard*> alive_;
};

}  // namespace vantoro
