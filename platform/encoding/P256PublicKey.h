#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <openssl/types.h>

namespace vantoro::platform {

// A P-256 public key for ECDSA over SHA-256 (OpenSSL in place of the
// system's crypto kit). Immutable; copies share one key.
class P256PublicKey {
public:
    static constexpr size_t x963Size = 65;

    // The uncompressed X9.63 point: 65 bytes, 0x04 then X and Y big-endian.
    // Throws CryptoError for any other length or form, or a point that is not
    // on the curve.
    static P256PublicKey fromX963(std::span<const uint8_t> point);

    // 65 bytes, 0x04 then X and Y.
    std::vector<uint8_t> x963Representation() const;
    // Whether `signature` (64 bytes: r then s, 32 bytes each, big-endian) is
    // this key's ECDSA signature over the SHA-256 of `message`.
    bool isValidSignature(std::span<const uint8_t> signature, std::span<const uint8_t> message) const;

    bool operator==(const P256PublicKey& other) const { return x963Representation() == other.x963Representation(); }

private:
    friend class P256SigningKey;
    explicit P256PublicKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}
    // An OpenSSL P-256 key of the uncompressed `point`, with the private
    // `scalar` when one is given; throws CryptoError naming `operation`.
    static std::shared_ptr<EVP_PKEY> importKey(std::span<const uint8_t> point, const BIGNUM* scalar,
                                               const char* operation);
    std::shared_ptr<EVP_PKEY> key_;
};

}  // namespace vantoro::platform
