#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/App/media/AudioStreamDescription.h"

namespace vantoro {

// One batch of captured audio: its format (nothing when the stream gave
// none), the number of frames, and the raw bytes of its buffers: one buffer
// of interleaved channels, or one buffer per channel.
struct AudioSampleBuffer {
    std::optional<AudioStreamDescription> format;
    int64_t frameCount = 0;
    std::vector<std::vector<uint8_t>> buffers;
};

}  // namespace vantoro
