#include "native/SpacesRuntime/Sha256Text.h"

#include "platform/Sha256.h"

namespace vantoro::Sha256Text {

std::string of(std::string_view bytes) { return platform::Sha256::hex(bytes); }

bool isDigest(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace vantoro::Sha256Text
