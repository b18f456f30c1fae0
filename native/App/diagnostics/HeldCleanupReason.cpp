#include "native/App/diagnostics/HeldCleanupReason.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace vantoro::HeldCleanupReason {
namespace {

constexpr int64_t kCodeCap = 99;
constexpr int64_t kUnknown = 999;
constexpr std::array<std::pair<std::string_view, int64_t>, 2> kPrefixes{{{"NativeSpaceFailure", 100}, {"JournalError", 200}}};
constexpr std::array<std::pair<std::string_view, int64_t>, 8> kPhrases{{{"source-return-admission", 301},
                                                                        {"source-return-route-read", 302},
                                                                        {"source-return-route-admission", 303},
                                                                        {"needs local review", 304},
                                                                        {"could not be verified", 305},
                                                                        {"app or desktop changed", 306},
                                                                        {"authority", 307},
                                                                        {"deadline", 308}}};

// The number in the digits right after "<prefix> error ", capped; nothing
// without such digits.
std::optional<int64_t> codeAfter(std::string_view detail, std::string_view prefix) {
    const std::string marker = std::string(prefix) + " error ";
    const size_t found = detail.find(marker);
    if (found == std::string_view::npos) return std::nullopt;
    size_t position = found + marker.size();
    int64_t number = 0;
    size_t digits = 0;
    for (; position < detail.size() && detail[position] >= '0' && detail[position] <= '9'; ++position, ++digits)
        number = std::min<int64_t>(number * 10 + (detail[position] - '0'), kCodeCap + 1);
    if (digits == 0) return std::nullopt;
    return std::min(number, kCodeCap);
}

}  // namespace

int64_t code(std::string_view detail) {
    for (const auto& [prefix, base] : kPrefixes)
        if (const auto number = codeAfter(detail, prefix)) return base + *number;
    for (const auto& [phrase, number] : kPhrases)
        if (detail.find(phrase) != std::string_view::npos) return number;
    return kUnknown;
}

}  // namespace vantoro::HeldCleanupReason
