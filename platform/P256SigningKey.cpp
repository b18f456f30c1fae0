#include "platform/P256SigningKey.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include "platform/CryptoError.h"

namespace vantoro::platform {
namespace {

constexpr size_t kScalarSize = 32;
constexpr size_t kPointSize = 65;

template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// The public point d·G of the private scalar, uncompressed.
std::vector<uint8_t> publicPoint(const EC_GROUP* group, const BIGNUM* scalar) {
    Owned<EC_POINT, EC_POINT_free> point(EC_POINT_new(group));
    std::vector<uint8_t> out(kPointSize);
    if (!point || EC_POINT_mul(group, point.get(), scalar, nullptr, nullptr, nullptr) != 1 ||
        EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), nullptr) !=
            kPointSize) {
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
    if (raw.size() != kScalarSize) throw CryptoError("P-256 private key: the raw scalar must be 32 bytes.");
    Owned<EC_GROUP, EC_GROUP_free> group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
    Owned<BIGNUM, BN_clear_free> scalar(BN_secure_new());
    if (!group || !scalar || !BN_bin2bn(raw.data(), static_cast<int>(raw.size()), scalar.get())) {
        CryptoError::raise("P-256 private key");
    }
    if (BN_is_zero(scalar.get()) || BN_cmp(scalar.get(), EC_GROUP_get0_order(group.get())) >= 0) {
        throw CryptoError("P-256 private key: the scalar is not in the range of the curve's order.");
    }
    const std::vector<uint8_t> point = publicPoint(group.get(), scalar.get());

    Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_X9_62_prime256v1, 0) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1) {
        CryptoError::raise("P-256 private key");
    }
    Owned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(builder.get()));
    Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
        CryptoError::raise("P-256 private key");
    }
    return P256SigningKey(std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free));
}

std::vector<uint8_t> P256SigningKey::rawRepresentation() const {
    BIGNUM* scalar = nullptr;
    if (EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) != 1) {
        CryptoError::raise("P-256 private key encoding");
    }
    Owned<BIGNUM, BN_clear_free> owned(scalar);
    std::vector<uint8_t> raw(kScalarSize);
    if (BN_bn2binpad(owned.get(), raw.data(), static_cast<int>(raw.size())) != static_cast<int>(kScalarSize)) {
        CryptoError::raise("P-256 private key encoding");
    }
    return raw;
}

P256PublicKey P256SigningKey::publicKey() const {
    // Shares the key pair: OpenSSL exports only its public half from there.
    return P256PublicKey(key_);
}

std::array<uint8_t, 64> P256SigningKey::sign(std::span<const uint8_t> message) const {
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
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
    Owned<ECDSA_SIG, ECDSA_SIG_free> signature(d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(length)));
    if (!signature) CryptoError::raise("ECDSA signing");
    std::array<uint8_t, 64> raw{};
    constexpr int size = static_cast<int>(kScalarSize);
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), raw.data(), size) != size ||
        BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), raw.data() + kScalarSize, size) != size) {
        CryptoError::raise("ECDSA signing");
    }
    return raw;
}

}  // namespace vantoro::platform
