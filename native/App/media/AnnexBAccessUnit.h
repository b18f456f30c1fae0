#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantoro {

// Turns one encoded frame, whose NAL units each carry a 4-byte big-endian
// length, into an Annex-B access unit: every unit preceded by the start code
// 00 00 00 01, and for a key frame the parameter sets written first.
struct AnnexBAccessUnit {
    static constexpr uint8_t startCode[4] = {0, 0, 0, 1};

    // Empty parameter sets are skipped. Answers nothing (the whole access
    // unit is discarded) when a unit's length is 0 or runs past the end.
    static std::optional<std::vector<uint8_t>> assemble(const std::vector<std::vector<uint8_t>>& parameterSets,
                                                        std::span<const uint8_t> lengthPrefixed);
};

}  // namespace vantoro
