#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro::platform::Base64 {

// Standard alphabet with "=" padding, the form of every stored byte field.
std::string encode(std::span<const uint8_t> bytes);
// Strict: only the standard alphabet, correct padding, no whitespace.
std::optional<std::vector<uint8_t>> decode(std::string_view text);

// URL-safe alphabet without padding (RFC 4648 section 5), for tokens in links.
std::string encodeURL(std::span<const uint8_t> bytes);
// Accepts the URL-safe alphabet with or without padding.
std::optional<std::vector<uint8_t>> decodeURL(std::string_view text);

// The reader of byte values exchanged with the website: "-" and "_" are read
// as "+" and "/", "=" is appended up to a multiple of four characters, and the
// result is decoded strictly as standard base64. So either alphabet, with or
// without padding, is accepted; white space and any other character are not.
std::optional<std::vector<uint8_t>> decodeEitherAlphabet(std::string_view text);

}  // namespace vantoro::platform::Base64
