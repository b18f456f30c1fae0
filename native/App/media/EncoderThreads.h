#pragma once

#include <cstdint>

namespace vantoro {

// How many sliced threads the H.264 encoder uses for a picture size when the
// process may use `cores` CPUs (platform::UsableCpus). x264's own choice (every core, and
// more on big machines) cuts a picture into slices so thin that the threads
// spend more time synchronising than encoding; bench/EncoderBench measures
// the counts this rule was chosen from.
struct EncoderThreads {
    // One thread for each `rowsPerThread` rows of luma, at least one and at
    // most one per core.
    static constexpr int32_t rowsPerThread = 270;

    static int forPicture(int32_t width, int32_t height, unsigned cores);
};

}  // namespace vantoro
