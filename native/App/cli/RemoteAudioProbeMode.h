#pragma once

#include "native/App/cli/ModeContext.h"

namespace vantoro::cli {

// "--probe-remote-audio FILE": starts a capture of the main display, checks
// that every local output is muted, plays FILE through the Mac's command-line
// player for up to 2 s while the capture encodes the system audio, stops, and
// checks that every output has its mute state from before. One JSON line on
// standard output; 0 when audio was encoded, was not silent and every output
// came back, else 1.
int runRemoteAudioProbe(ModeContext& context);

}  // namespace vantoro::cli
