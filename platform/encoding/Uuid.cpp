#include "platform/encoding/Uuid.h"

#include "platform/encoding/RandomSource.h"

namespace vantoro::platform {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHyphenPosition(size_t index) { return index == 8 || index == 13 || index == 18 || index == 23; }

}  // namespace

Uuid Uuid::random() { return random(RandomSource::current()); }

Uuid Uuid::random(RandomSource& source) {
    Uuid uuid;
    source.fill(uuid.bytes.data(), uuid.bytes.size());
    uuid.bytes[6] = static_cast<uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
    uuid.bytes[8] = static_cast<uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
    return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    size_t byte = 0;
    for (size_t index = 0; index < text.size();) {
        if (isHyphenPosition(index)) {
            if (text[index] != '-') return std::nullopt;
            ++index;
            continue;
        }
        const int high = hexValue(text[index]);
        const int low = hexValue(text[index + 1]);
        if (high < 0 || low < 0 || isHyphenPosition(index + 1)) return std::nullopt;
        uuid.bytes[byte++] = static_cast<uint8_t>(high << 4 | low);
        index += 2;
    }
    return uuid;
}

std::string Uuid::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) out.push_back('-');
        out.push_back(digits[bytes[index] >> 4]);
        out.push_back(digits[bytes[index] & 0xF]);
    }
    return out;
}

bool Uuid::isNil() const {
    for (uint8_t byte : bytes) {
        if (byte != 0) return false;
    }
    return true;
}

}  // namespace vantoro::platform

size_t std::hash<vantoro::platform::Uuid>::operator()(const vantoro::platform::Uuid& uuid) const noexcept {
    size_t value = 1469598103934665603ULL;
    for (uint8_t byte : uuid.bytes) value = (value ^ byte) * 1099511628211ULL;
    return value;
}
