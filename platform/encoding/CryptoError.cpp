#include "platform/encoding/CryptoError.h"

#include <openssl/err.h>

namespace vantoro::platform {

void CryptoError::raise(const std::string& operation) {
    std::string reason;
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reason = text;
    }
    ERR_clear_error();
    throw CryptoError(reason.empty() ? operation + " failed." : operation + " failed: " + reason);
}

}  // namespace vantoro::platform
