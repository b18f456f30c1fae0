#include "tests/doubles/TestCertificateAuthority.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace vantoro::testing {
namespace {

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("prime256v1");
    if (!key) throw std::runtime_error("cannot generate a test key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value);
    if (!extension || X509_add_ext(certificate, extension, -1) != 1) {
        X509_EXTENSION_free(extension);
        throw std::runtime_error("cannot add a certificate extension");
    }
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, signed by `issuerKey`; a
// self-signed one when `issuer` is null.
X509* newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey) {
    X509* certificate = X509_new();
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    X509_set_version(certificate, X509_VERSION_3);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(certificate, key);
    X509* signer = issuer ? issuer : certificate;
    addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    if (!issuer) {
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, signer, NID_subject_alt_name, "IP:127.0.0.1");
    }
    if (X509_sign(certificate, issuerKey, EVP_sha256()) <= 0) throw std::runtime_error("cannot sign a test certificate");
    return certificate;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority() {
    authorityKey_ = newKey();
    authorityCertificate_ = newCertificate(authorityKey_, "Vantoro test authority", nullptr, authorityKey_);
    serverKey_ = newKey();
    serverCertificate_ = newCertificate(serverKey_, "127.0.0.1", authorityCertificate_, authorityKey_);
}

TestCertificateAuthority::~TestCertificateAuthority() {
    X509_free(serverCertificate_);
    EVP_PKEY_free(serverKey_);
    X509_free(authorityCertificate_);
    EVP_PKEY_free(authorityKey_);
}

std::string TestCertificateAuthority::certificatePEM() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(out.get(), authorityCertificate_);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

}  // namespace vantoro::testing
