#include "native/App/cli/ArgumentShapes.h"

#include <charconv>
#include <limits>

#include "platform/encoding/Uuid.h"

namespace vantoro::cli::ArgumentShapes {

bool isUuid(const std::string& text) { return platform::Uuid::parse(text).has_value(); }

bool isCanonicalRunIdentifier(const std::string& text) {
    const auto uuid = platform::Uuid::parse(text);
    return uuid && uuid->string() == text;
}

std::optional<uint64_t> nonzeroDecimal(const std::string& text) {
    const size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
    // from_chars takes no sign of its own, so "-5" and "++5" are refused here.
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value == 0) return std::nullopt;
    return value;
}

std::optional<uint32_t> displayNumber(const std::string& text) {
    const auto value = nonzeroDecimal(text);
    if (!value || *value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*value);
}

bool isAbsolutePath(const std::string& text) { return !text.empty() && text[0] == '/'; }

}  // namespace vantoro::cli::ArgumentShapes
