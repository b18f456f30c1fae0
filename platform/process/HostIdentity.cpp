#include "platform/process/HostIdentity.h"

#include <cctype>
#include <fstream>

namespace vantoro::platform::HostIdentity {

std::optional<std::string> hostUUID() {
    std::ifstream in("/etc/machine-id");
    std::string digits;
    if (!(in >> digits) || digits.size() != 32) return std::nullopt;
    std::string text;
    for (size_t index = 0; index < digits.size(); ++index) {
        if (!std::isxdigit(static_cast<unsigned char>(digits[index]))) return std::nullopt;
        if (index == 8 || index == 12 || index == 16 || index == 20) text += '-';
        text += static_cast<char>(std::toupper(static_cast<unsigned char>(digits[index])));
    }
    return text;
}

}  // namespace vantoro::platform::HostIdentity
