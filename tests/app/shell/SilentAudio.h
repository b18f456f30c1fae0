#pragma once

#include "native/App/shell/session/AudioRestoration.h"

namespace vantoro::testing {

// Local audio with nothing to restore, for delegate tests that start no guard.
class SilentAudio final : public shell::AudioRestoration {
public:
    void requireRestored() override {}
    void retire() override {}
};

}  // namespace vantoro::testing
