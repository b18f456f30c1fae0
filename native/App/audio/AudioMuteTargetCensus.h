#pragma once

#include <vector>

#include "native/App/audio/AudioMuteTarget.h"
#include "native/App/audio/AudioOutputSelectorObservation.h"

namespace vantoro {

// Which devices a session mutes: the default output device and the default
// system output device, read together.
namespace AudioMuteTargetCensus {

// `observations` holds the default output's read, then the default system
// output's. The distinct targets in that order (one or two); an empty list
// unless there are exactly two reads, each succeeded with 4 bytes, a
// non-zero id and a UID of 1 to 1,024 bytes, and an id read twice came with
// one UID.
std::vector<AudioMuteTarget> complete(const std::vector<AudioOutputSelectorObservation>& observations);

// Reads both defaults now and takes their census.
std::vector<AudioMuteTarget> current();

}  // namespace AudioMuteTargetCensus
}  // namespace vantoro
