#pragma once

#include <stdexcept>

#include "native/App/shell/session/AudioRestoration.h"

namespace vantoro::testing {

// Local audio that records the delegate's checks and retirements; either can
// be made to refuse.
class RecordedAudio final : public shell::AudioRestoration {
public:
    void requireRestored() override {
        ++checks;
        if (refuses) throw std::runtime_error("a guard child exited with status 1");
    }
    void retire() override {
        ++retirements;
        if (retireThrows) throw std::runtime_error("the guard child cannot be told to restore");
    }

    bool refuses = false;
    bool retireThrows = false;
    int checks = 0;
    int retirements = 0;
};

}  // namespace vantoro::testing
