#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tests/doubles/H264Decoder.h"

namespace vantoro::testing {

// How the headless viewer hands its latest decoded picture to whoever
// watches it (the tests, the session latency benchmark): one file, replaced
// whole by a rename, holding the picture's number, when it was decoded, the
// presentation time its record carried and its three planes.
struct FrameFile {
    // The number of the picture since the viewer started, from 1.
    uint64_t sequence = 0;
    // CLOCK_MONOTONIC when the decoder handed the picture over: the moment
    // the phone could show it, whenever the file is read.
    int64_t decodedNanoseconds = 0;
    // As the video record carried it (the capture's uptime, microseconds).
    int64_t presentationMicroseconds = 0;
    H264Decoder::Picture picture;

    // Replaces the file at `path` with `frame`; false when it cannot be written.
    static bool write(const std::filesystem::path& path, const FrameFile& frame);
    // Nothing while no picture was written or the file is not one.
    static std::optional<FrameFile> read(const std::filesystem::path& path);
    // The number of the picture in the file, read without its planes.
    static std::optional<uint64_t> sequenceAt(const std::filesystem::path& path);
};

}  // namespace vantoro::testing
