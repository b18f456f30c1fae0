#pragma once

#include <string>

#include <openssl/types.h>

namespace vantoro::testing {

// A certificate authority made fresh for one test run, and the server
// certificate it issues for 127.0.0.1. Nothing but the test's own client
// trusts it; its keys never leave the process.
class TestCertificateAuthority {
public:
    TestCertificateAuthority();
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // The authority's own certificate in PEM form, for the client to trust.
    std::string certificatePEM() const;
    X509* serverCertificate() const { return serverCertificate_; }
    EVP_PKEY* serverKey() const { return serverKey_; }

private:
    EVP_PKEY* authorityKey_ = nullptr;
    X509* authorityCertificate_ = nullptr;
    EVP_PKEY* serverKey_ = nullptr;
    X509* serverCertificate_ = nullptr;
};

}  // namespace vantoro::testing
