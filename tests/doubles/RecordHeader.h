#pragma once

#include <cstddef>
#include <cstdint>

namespace vantoro::testing {

// The 13-byte header in front of every record the application sends its
// helper, as read on the helper's side: kind, payload length (big-endian
// unsigned 32-bit) and presentation time (big-endian signed 64-bit).
struct RecordHeader {
    static constexpr size_t size = 13;

    uint8_t kind = 0;
    uint32_t length = 0;
    int64_t presentationTime = 0;

    static RecordHeader parse(const uint8_t (&bytes)[size]) {
        RecordHeader header{bytes[0]};
        for (size_t index = 1; index <= 4; ++index) header.length = (header.length << 8) | bytes[index];
        uint64_t time = 0;
        for (size_t index = 5; index < size; ++index) time = (time << 8) | bytes[index];
        header.presentationTime = static_cast<int64_t>(time);
        return header;
    }
};

}  // namespace vantoro::testing
