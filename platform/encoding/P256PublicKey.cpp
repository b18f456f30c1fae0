#include "platform/encoding/P256PublicKey.h"

#include <memory>

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include "platform/encoding/CryptoError.h"
#include "platform/encoding/OpenSSLOwned.h"

namespace vantoro::platform {
namespace {

constexpr size_t kHalfSignature = 32;  // r, then s

// ECDSA_SIG in DER form from the raw r || s layout; nothing for a wrong length.
std::vector<uint8_t> derSignature(std::span<const uint8_t> raw) {
    if (raw.size() != 2 * kHalfSignature) return {};
    OpenSSLOwned<ECDSA_SIG, ECDSA_SIG_free> signature(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(raw.data(), kHalfSignature, nullptr);
    BIGNUM* s = BN_bin2bn(raw.data() + kHalfSignature, kHalfSignature, nullptr);
    if (!signature || !r || !s || ECDSA_SIG_set0(signature.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    const int length = i2d_ECDSA_SIG(signature.get(), nullptr);
    if (length <= 0) return {};
    std::vector<uint8_t> der(static_cast<size_t>(length));
    uint8_t* out = der.data();
    i2d_ECDSA_SIG(signature.get(), &out);
    return der;
}

}  // namespace

std::shared_ptr<EVP_PKEY> P256PublicKey::importKey(std::span<const uint8_t> point, const BIGNUM* scalar,
                                                   const char* operation) {
    OpenSSLOwned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(OSSL_PARAM_BLD_new());
    if (!builder ||
        OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, SN_X9_62_prime256v1, 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1 ||
        (scalar && OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar) != 1)) {
        CryptoError::raise(operation);
    }
    OpenSSLOwned<OSSL_PARAM, OSSL_PARAM_free> params(OSSL_PARAM_BLD_to_param(builder.get()));
    OpenSSLOwned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    // Decoding the point checks that it lies on the curve.
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, scalar ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        CryptoError::raise(operation);
    }
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

P256PublicKey P256PublicKey::fromX963(std::span<const uint8_t> point) {
    if (point.size() != x963Size || point[0] != 0x04) {
        throw CryptoError("P-256 public key: not an uncompressed X9.63 point of 65 bytes.");
    }
    return P256PublicKey(importKey(point, nullptr, "P-256 public key"));
}

std::vector<uint8_t> P256PublicKey::x963Representation() const {
    std::vector<uint8_t> point(x963Size);
    size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &length) != 1 ||
        length != x963Size || point[0] != 0x04) {
        CryptoError::raise("P-256 public key encoding");
    }
    return point;
}

bool P256PublicKey::isValidSignature(std::span<const uint8_t> signature, std::span<const uint8_t> message) const {
    const std::vector<uint8_t> der = derSignature(signature);
    if (der.empty()) return false;
    OpenSSLOwned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
    const bool valid = context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) == 1 &&
                       EVP_DigestVerify(context.get(), der.data(), der.size(), message.data(), message.size()) == 1;
    ERR_clear_error();
    return valid;
}

}  // namespace vantoro::platform
