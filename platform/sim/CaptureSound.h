#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/SimState.h"
#include "platform/sim/SoundPlayback.h"

namespace vantoro::sim {

// The system audio a capture hears: one sine tone per running app the
// scene says plays sound (at a tenth of full scale each, the same on both
// channels) and the samples of every sound file being played, summed. The
// process `excludedPid` is left out, as a capture that excludes its own
// process's audio does.
namespace CaptureSound {

inline constexpr double kAmplitude = 0.1;

// `frames` stereo frames at `sampleRate` from `startSeconds`, one plane per
// channel, left first.
std::vector<std::vector<float>> render(const SimState& state, const std::vector<SoundPlayback>& playbacks,
                                       double startSeconds, int64_t frames, double sampleRate, int32_t excludedPid);

}  // namespace CaptureSound
}  // namespace vantoro::sim
