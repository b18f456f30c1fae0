#pragma once

#include <memory>

#include "native/App/audio/LocalAudioGuard.h"
#include "native/App/shell/session/AudioRestoration.h"

namespace vantoro::shell {

// The audio restoration the shell asks of the local audio guard: quitting
// waits for the guard's proof, and terminating retires the current guard.
class GuardedAudioRestoration final : public AudioRestoration {
public:
    explicit GuardedAudioRestoration(std::shared_ptr<LocalAudioGuard> guard) : guard_(std::move(guard)) {}

    void requireRestored() override { guard_->requireRestored(); }
    void retire() override { guard_->retire(); }

private:
    std::shared_ptr<LocalAudioGuard> guard_;
};

}  // namespace vantoro::shell
