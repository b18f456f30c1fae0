#pragma once

#include "native/App/audio/AudioMuteTarget.h"

namespace vantoro::testing {

// Two outputs the audio tests mute, restore and route between.
inline const AudioMuteTarget kSpeakers{62, "Speakers"};
inline const AudioMuteTarget kHeadphones{70, "Headphones"};

}  // namespace vantoro::testing
