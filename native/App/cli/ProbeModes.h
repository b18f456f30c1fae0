#pragma once

#include "native/App/cli/ModeContext.h"

namespace vantoro::cli::ProbeModes {

// "--probe-native-desktop-fit" and its desktop-qualification variants.
int runDesktopFit(ModeContext& context);
// "--probe-codecs": one frame through the video encoder and one packet of
// silence through the audio encoder; a line for each, status 0 only when
// both produced bytes.
int runCodecProbe();

}  // namespace vantoro::cli::ProbeModes
