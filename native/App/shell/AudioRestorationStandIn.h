#pragma once

#include "native/App/shell/AudioRestoration.h"

namespace vantoro::shell {

// Stands in for the local audio guard until local muting exists: this build
// never mutes, so the audio is always as the owner left it.
class AudioRestorationStandIn final : public AudioRestoration {
public:
    void requireRestored() override {}
    void retire() override {}
};

}  // namespace vantoro::shell
