#pragma once

#include "native/App/cli/ModeContext.h"

namespace vantoro::cli::CaptureProbeMode {

// "--probe-capture" and "--probe-native-display-route": one real capture
// through a capture controller of its own, held for 4 s (12 s with
// "--probe-hold-12s"), stopped through the normal stop, with the encoded
// stream counted and optionally written to a new capture file and matched
// frame evidence. Start-up refusals exit 2 with their sentence on standard
// error; a failed capture file or evidence folder exits 1. A failure whose
// cleanup still holds the private display keeps the process running.
int run(ModeContext& context);

}  // namespace vantoro::cli::CaptureProbeMode
