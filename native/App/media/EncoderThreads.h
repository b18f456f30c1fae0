#pragma once

#include <cstdint>

namespace vantoro {

// How many sliced threads the H.264 encoder uses for a picture size when the
// process may use `cores` CPUs (platform::UsableCpus). x264's own choice takes
// every core, and more on big machines, whatever the picture's height; this
// rule gives each thread a band of rows worth a thread. bench/EncoderBench
// compares it with x264's own choice and sweeps the counts
// (docs/benchmarks.md holds only 2-CPU figures).
struct EncoderThreads {
    // One thread for each `rowsPerThread` rows of luma, at least one and at
    // most one per core.
    static constexpr int32_t rowsPerThread = 270;

    static int forPicture(int32_t width, int32_t height, unsigned cores);
};

}  // namespace vantoro
