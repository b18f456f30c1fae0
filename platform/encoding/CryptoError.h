#pragma once

#include <stdexcept>
#include <string>

namespace vantoro::platform {

// An error of the cryptography library (OpenSSL): a key that is no valid key,
// a point that is not on the curve, a signing operation that failed. Callers
// pass it on unchanged; its text is OpenSSL's own, prefixed by the operation.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // Throws a CryptoError for `operation`, with the reason OpenSSL left in its
    // error queue (which is emptied).
    [[noreturn]] static void raise(const std::string& operation);
};

}  // namespace vantoro::platform
