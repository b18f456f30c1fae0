#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace vantoro::sim {

// A sound file as the simulated Mac's player plays it: a RIFF WAVE file of
// 16-bit integer or 32-bit float PCM, one or more channels.
struct SoundFile {
    double sampleRate = 0;
    int32_t channels = 0;
    // Interleaved, full scale at 1.
    std::vector<float> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0; }
    // The sample of `channel` (the last one for a channel the file lacks) at
    // `seconds` from its start; 0 outside the sound.
    float at(double seconds, int32_t channel) const;

    // Throws SimError (notFound) for a file that cannot be read, (invalid)
    // for one that is no such sound.
    static SoundFile read(const std::filesystem::path& path);
    // The same, kept once read: the capture hears a file many times a second.
    // Nothing when it cannot be read.
    static std::shared_ptr<const SoundFile> cached(const std::filesystem::path& path);
};

}  // namespace vantoro::sim
