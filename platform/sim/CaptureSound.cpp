#include "platform/sim/CaptureSound.h"

#include <cmath>
#include <numbers>

#include "platform/sim/SoundFile.h"

namespace vantoro::sim::CaptureSound {

std::vector<std::vector<float>> render(const SimState& state, const std::vector<SoundPlayback>& playbacks,
                                       double startSeconds, int64_t frames, double sampleRate, int32_t excludedPid) {
    std::vector<float> plane(static_cast<size_t>(std::max<int64_t>(frames, 0)), 0.0f);
    for (const auto& tone : state.capture.tones) {
        if (tone.pid == excludedPid || !state.app(tone.pid)) continue;
        for (size_t index = 0; index < plane.size(); ++index) {
            const double time = startSeconds + static_cast<double>(index) / sampleRate;
            plane[index] += static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * tone.hertz * time));
        }
    }
    std::vector<float> left = plane, right = std::move(plane);
    for (const auto& playback : playbacks) {
        if (playback.pid == excludedPid) continue;
        const auto sound = SoundFile::cached(playback.file);
        if (!sound) continue;
        for (size_t index = 0; index < left.size(); ++index) {
            const double offset = startSeconds + static_cast<double>(index) / sampleRate - playback.startSeconds;
            left[index] += sound->at(offset, 0);
            right[index] += sound->at(offset, 1);
        }
    }
    return {left, right};
}

}  // namespace vantoro::sim::CaptureSound
