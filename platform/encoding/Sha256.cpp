#include "platform/encoding/Sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

namespace vantoro::platform::Sha256 {

Digest digest(std::span<const uint8_t> bytes) {
    Digest out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1 || length != out.size()) {
        throw std::runtime_error("SHA-256 failed.");
    }
    return out;
}

Digest digest(std::string_view bytes) {
    return digest(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string toHex(const Digest& value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (uint8_t byte : value) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

struct Hasher::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
};

Hasher::Hasher() : context_(new Context) {
    if (!context_->digest || EVP_DigestInit_ex(context_->digest, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context_->digest);
        delete context_;
        throw std::runtime_error("SHA-256 failed.");
    }
}

Hasher::~Hasher() {
    EVP_MD_CTX_free(context_->digest);
    delete context_;
}

void Hasher::update(std::span<const uint8_t> bytes) {
    if (EVP_DigestUpdate(context_->digest, bytes.data(), bytes.size()) != 1) throw std::runtime_error("SHA-256 failed.");
}

Digest Hasher::finish() {
    Digest out{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest, out.data(), &length) != 1 || length != out.size()) {
        throw std::runtime_error("SHA-256 failed.");
    }
    return out;
}

std::string hex(std::span<const uint8_t> bytes) { return toHex(digest(bytes)); }

std::string hex(std::string_view bytes) { return toHex(digest(bytes)); }

Digest hmac(std::span<const uint8_t> key, std::span<const uint8_t> message) {
    Digest out{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), out.data(),
              &length) ||
        length != out.size()) {
        throw std::runtime_error("HMAC-SHA256 failed.");
    }
    return out;
}

bool isDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace vantoro::platform::Sha256
