#include "platform/encoding/CharacterPrefix.h"

namespace vantoro::platform {

std::string characterPrefix(std::string_view text, size_t count) {
    size_t characters = 0;
    for (size_t index = 0; index < text.size(); ++index) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        const bool starts = (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80;
        if (starts && characters++ == count) return std::string(text.substr(0, index));
    }
    return std::string(text);
}

}  // namespace vantoro::platform
