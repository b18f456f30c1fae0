#include "platform/encoding/Base64.h"

#include <array>

namespace vantoro::platform::Base64 {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURL[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encodeWith(std::span<const uint8_t> bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        const uint32_t block = (bytes[index] << 16) | (bytes[index + 1] << 8) | bytes[index + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(block >> shift) & 0x3F]);
    }
    const size_t rest = bytes.size() - index;
    if (rest > 0) {
        uint32_t block = bytes[index] << 16;
        if (rest == 2) block |= bytes[index + 1] << 8;
        out.push_back(alphabet[(block >> 18) & 0x3F]);
        out.push_back(alphabet[(block >> 12) & 0x3F]);
        if (rest == 2) out.push_back(alphabet[(block >> 6) & 0x3F]);
        if (pad) out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

std::optional<std::vector<uint8_t>> decodeWith(std::string_view text, const char* alphabet, bool requirePadding) {
    std::array<int, 256> values{};
    values.fill(-1);
    for (int index = 0; index < 64; ++index) values[static_cast<unsigned char>(alphabet[index])] = index;

    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    if (requirePadding ? text.size() % 4 != 0 : (padding > 0 && text.size() % 4 != 0)) return std::nullopt;
    if (body.size() % 4 == 1) return std::nullopt;

    std::vector<uint8_t> out;
    out.reserve(body.size() * 3 / 4);
    uint32_t block = 0;
    int bits = 0;
    for (char c : body) {
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) return std::nullopt;
        block = (block << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((block >> bits) & 0xFF));
        }
    }
    // Leftover bits must be zero so every byte string has exactly one encoding.
    if (bits > 0 && (block & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace

std::string encode(std::span<const uint8_t> bytes) { return encodeWith(bytes, kStandard, true); }

std::optional<std::vector<uint8_t>> decode(std::string_view text) { return decodeWith(text, kStandard, true); }

std::string encodeURL(std::span<const uint8_t> bytes) { return encodeWith(bytes, kURL, false); }

std::optional<std::vector<uint8_t>> decodeURL(std::string_view text) { return decodeWith(text, kURL, false); }

std::optional<std::vector<uint8_t>> decodeEitherAlphabet(std::string_view text) {
    std::string standard(text);
    for (char& c : standard) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (standard.size() % 4 != 0) standard.push_back('=');
    return decode(standard);
}

}  // namespace vantoro::platform::Base64
