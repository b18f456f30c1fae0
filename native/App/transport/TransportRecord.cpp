#include "native/App/transport/TransportRecord.h"

namespace vantoro {

std::array<uint8_t, TransportRecord::headerSize> TransportRecord::header(uint8_t kind, uint32_t payloadLength,
                                                                        int64_t presentationTime) {
    std::array<uint8_t, headerSize> bytes{};
    bytes[0] = kind;
    for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<uint8_t>(payloadLength >> (24 - 8 * i));
    const auto time = static_cast<uint64_t>(presentationTime);
    for (int i = 0; i < 8; ++i) bytes[5 + i] = static_cast<uint8_t>(time >> (56 - 8 * i));
    return bytes;
}

}  // namespace vantoro
