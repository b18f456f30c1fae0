#pragma once

#include <cstdint>

#include "native/App/audio/AudioMuteTarget.h"

namespace vantoro::SelfRepair {

// One device a stuck audio guard muted, with the mute value it had before.
struct OriginalMute {
    AudioMuteTarget target;
    uint32_t original = 0;

    bool operator==(const OriginalMute&) const = default;
};

}  // namespace vantoro::SelfRepair
