#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vantoro::sim {

// The trackpad gesture record an event's data may end with, as the
// application framework decodes it: a 260-byte record opening with the bytes
// 00 C0 10 6D whose last 64 bytes are eight tagged big-endian fields. The tag
// 0x0001406E names the gesture (8: magnify), 0x00014084 its phase and
// 0x0001C071 its magnification (a 32-bit float).
struct GestureRecord {
    static constexpr size_t kBytes = 260;
    static constexpr uint32_t kMagnify = 8;

    uint32_t gesture = 0;
    uint32_t phase = 0;
    float magnification = 0;

    // Nothing unless the bytes are such a record carrying all three fields.
    static std::optional<GestureRecord> decode(const std::vector<uint8_t>& bytes);
};

}  // namespace vantoro::sim
