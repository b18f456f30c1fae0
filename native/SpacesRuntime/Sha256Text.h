#pragma once

#include <string>
#include <string_view>

namespace vantoro::Sha256Text {

// The SHA-256 of `bytes` as 64 lower-case hexadecimal digits, the only form in
// which digests are stored and compared.
std::string of(std::string_view bytes);
// Exactly 64 characters, each one of "0123456789abcdef".
bool isDigest(std::string_view text);

}  // namespace vantoro::Sha256Text
