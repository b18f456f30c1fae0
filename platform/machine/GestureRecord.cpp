#include "platform/machine/GestureRecord.h"

#include <bit>
#include <cstring>

namespace vantoro::sim {
namespace {

constexpr size_t kTaggedFields = 196;
constexpr uint32_t kGestureTag = 0x0001406E;
constexpr uint32_t kPhaseTag = 0x00014084;
constexpr uint32_t kMagnificationTag = 0x0001C071;

uint32_t bigEndian(const std::vector<uint8_t>& bytes, size_t at) {
    return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | uint32_t{bytes[at + 3]};
}

}  // namespace

std::optional<GestureRecord> GestureRecord::decode(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != kBytes || bytes[0] != 0x00 || bytes[1] != 0xC0 || bytes[2] != 0x10 || bytes[3] != 0x6D) {
        return std::nullopt;
    }
    std::optional<uint32_t> gesture, phase, magnification;
    for (size_t at = kTaggedFields; at + 8 <= kBytes; at += 8) {
        const uint32_t tag = bigEndian(bytes, at);
        const uint32_t value = bigEndian(bytes, at + 4);
        if (tag == kGestureTag) gesture = value;
        if (tag == kPhaseTag) phase = value;
        if (tag == kMagnificationTag) magnification = value;
    }
    if (!gesture || !phase || !magnification) return std::nullopt;
    return GestureRecord{*gesture, *phase, std::bit_cast<float>(*magnification)};
}

}  // namespace vantoro::sim
