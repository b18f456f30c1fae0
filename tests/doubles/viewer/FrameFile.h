#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "tests/doubles/H264Decoder.h"

namespace vantoro::testing {

// How the headless viewer hands its latest decoded picture to whoever
// watches it (the tests): one file, replaced whole by a rename, holding the
// picture's number and its three planes.
struct FrameFile {
    // The number of the picture since the viewer started, from 1.
    uint64_t sequence = 0;
    H264Decoder::Picture picture;

    // Replaces the file at `path`; false when it cannot be written.
    static bool write(const std::filesystem::path& path, uint64_t sequence, const H264Decoder::Picture& picture);
    // Nothing while no picture was written or the file is not one.
    static std::optional<FrameFile> read(const std::filesystem::path& path);
};

}  // namespace vantoro::testing
