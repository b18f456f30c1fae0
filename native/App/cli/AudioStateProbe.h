#pragma once

namespace vantoro::cli {

// "--probe-audio-state": reads, without changing anything, the mute of each
// current output device (the default output and default system output) and
// prints {"outputs":N,"mutedOutputs":M} as one line: N devices whose mute
// could be read, M of them muted. Status 0.
int runAudioStateProbe();

}  // namespace vantoro::cli
