#include "platform/encoding/P256SigningKey.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include "platform/encoding/Base64.h"
#include "platform/encoding/CryptoError.h"
#include "platform/encoding/OpenSSLOwned.h"

namespace vantoro::platform {
namespace {

// The public point d·G of the private scalar, uncompressed.
std::vector<uint8_t> publicPoint(const EC_GROUP* group, const BIGNUM* scalar) {
    OpenSSLOwned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group));
    std::vector<uint8_t> out(P256PublicKey::x963Size);
    if (!point || EC_POINT_mul(group, point.get(), scalar, nullptr, nullptr, nullptr) != 1 ||
        EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), nullptr) !=
            P256PublicKey::x963Size) {
        CryptoError::raise("P-256 public point");
    }
    return out;
}

}  // namespace

P256SigningKey P256SigningKey::generate() {
    EVP_PKEY* key = EVP_EC_gen(SN_X9_62_prime256v1);
    if (!key) CryptoError::raise("P-256 key generation");
    return P256SigningKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

P256SigningKey P256SigningKey::fromRawRepresentation(std::span<const uint8_t> raw) {
    if (raw.size() != rawSize) throw CryptoError("P-256 private key: the raw scalar must be 32 bytes.");
    OpenSSLOwned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    OpenSSLOwned<BIGNUM, BN_clear_free> scalar(BN_secure_new());
    if (!group || !scalar || !BN_bin2bn(raw.data(), static_cast<int>(raw.size()), scalar.get())) {
        CryptoError::raise("P-256 private key");
    }
    if (BN_is_zero(scalar.get()) || BN_cmp(scalar.get(), EC_GROUP_get0_order(group.get())) >= 0) {
        throw CryptoError("P-256 private key: the scalar is not in the range of the curve's order.");
    }
    const std::vector<uint8_t> point = publicPoint(group.get(), scalar.get());
    return P256SigningKey(P256PublicKey::importKey(point, scalar.get(), "P-256 private key"));
}

std::optional<P256SigningKey> P256SigningKey::fromBase64Raw(std::string_view text) {
    std::optional<std::vector<uint8_t>> raw = Base64::decodeEitherAlphabet(text);
    if (!raw) return std::nullopt;
    try {
        auto key = fromRawRepresentation(*raw);
        OPENSSL_cleanse(raw->data(), raw->size());
        return key;
    } catch (...) {
        OPENSSL_cleanse(raw->data(), raw->size());
        throw;
    }
}

std::vector<uint8_t> P256SigningKey::rawRepresentation() const {
    BIGNUM* scalar = nullptr;
    if (EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1) {
        CryptoError::raise("P-256 private key encoding");
    }
    OpenSSLOwned<BIGNUM, BN_clear_free> owned(scalar);
    std::vector<uint8_t> raw(rawSize);
    if (BN_bn2binpad(owned.get(), raw.data(), static_cast<int>(raw.size())) != static_cast<int>(rawSize)) {
        CryptoError::raise("P-256 private key encoding");
    }
    return raw;
}

P256PublicKey P256SigningKey::publicKey() const {
    // Shares the key pair: OpenSSL exports only its public half from there.
    return P256PublicKey(key_);
}

std::array<uint8_t, 64> P256SigningKey::sign(std::span<const uint8_t> message) const {
    OpenSSLOwned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    size_t length = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, message.data(), message.size()) != 1) {
        CryptoError::raise("ECDSA signing");
    }
    std::vector<uint8_t> der(length);
    if (EVP_DigestSign(context.get(), der.data(), &length, message.data(), message.size()) != 1) {
        CryptoError::raise("ECDSA signing");
    }
    const uint8_t* in = der.data();
    OpenSSLOwned<ECDSA_SIG, ECDSA_SIG_free> signature(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(length)));
    if (!signature) CryptoError::raise("ECDSA signing");
    std::array<uint8_t, 64> raw{};
    constexpr int size = static_cast<int>(rawSize);
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), raw.data(), size) != size ||
        BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), raw.data() + rawSize, size) != size) {
        CryptoError::raise("ECDSA signing");
    }
    return raw;
}

}  // namespace vantoro::platform
