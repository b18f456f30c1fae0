#pragma once

#include <string_view>

namespace vantoro {

// The guard child: the whole life of a process started with
// "--local-audio-guard". It takes the journal session named by
// VANTORO_AUDIO_GUARD_SESSION, mutes the default outputs through the route
// silencer, reports one readiness line, re-proves the mute every 0.2 s, and
// restores once on the end of its standard input, SIGTERM, SIGINT or a failed
// re-check. Standard input and output must be pipes.
namespace LocalAudioGuardChild {

// Runs the guard and returns its exit status: 0 when the final restore ended
// clean with its episode closed, 2 for any start-up failure or a restore
// that failed or could not be proven.
int run();

// Writes the readiness line to standard output in one write. Throws
// AudioMuteJournalFailure (`held`) unless it is 1 to 1,024 bytes and every
// byte was written.
void writeReady(std::string_view bytes);

}  // namespace LocalAudioGuardChild
}  // namespace vantoro
