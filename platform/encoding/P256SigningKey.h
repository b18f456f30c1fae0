#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "platform/encoding/P256PublicKey.h"

namespace vantoro::platform {

// A P-256 private key for ECDSA over SHA-256 (OpenSSL in place of the
// system's crypto kit). Immutable; copies share one key. Its raw form is a
// secret: it goes to the keychain only, never to a file, a log or the screen.
class P256SigningKey {
public:
    static constexpr size_t rawSize = 32;

    // A new key drawn from OpenSSL's CSPRNG.
    static P256SigningKey generate();
    // The key whose private scalar is `raw` (32 bytes, big-endian). Throws
    // CryptoError for another length or a scalar that is 0 or not below the
    // group order.
    static P256SigningKey fromRawRepresentation(std::span<const uint8_t> raw);
    // The key whose raw form is stored as Base64 text (either alphabet), the
    // decoded secret wiped on every path; nullopt when `text` is not Base64,
    // CryptoError as fromRawRepresentation.
    static std::optional<P256SigningKey> fromBase64Raw(std::string_view text);

    // The 32-byte private scalar. Callers wipe their copy once stored.
    std::vector<uint8_t> rawRepresentation() const;
    P256PublicKey publicKey() const;
    // ECDSA over the SHA-256 of `message`, hashed here; 64 bytes, r then s.
    // A fresh random nonce each time, so two signatures of one message differ.
    std::array<uint8_t, 64> sign(std::span<const uint8_t> message) const;

private:
    explicit P256SigningKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}
    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace vantoro::platform
