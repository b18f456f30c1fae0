#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantoro::platform::Sha256 {

using Digest = std::array<uint8_t, 32>;

Digest digest(std::span<const uint8_t> bytes);
Digest digest(std::string_view bytes);
// 64 lower-case hexadecimal digits: the only printed, pinned or stored form.
std::string hex(std::span<const uint8_t> bytes);
std::string hex(std::string_view bytes);
std::string toHex(const Digest& digest);
// Exactly 64 characters, each one of "0123456789abcdef": the stored form of a digest.
bool isDigest(std::string_view text);
// A digest fed in pieces, for data too large to hold at once.
class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;
    void update(std::span<const uint8_t> bytes);
    // The digest of everything fed; the hasher is spent afterwards.
    Digest finish();

private:
    struct Context;
    Context* context_;
};

// HMAC-SHA256 of `message` under `key`.
Digest hmac(std::span<const uint8_t> key, std::span<const uint8_t> message);

}  // namespace vantoro::platform::Sha256
