#include "platform/types/PropertyNumbers.h"

#include <cmath>
#include <limits>

namespace vantoro::platform::PropertyNumbers {
namespace {

// The value as an integer of type T when it is exactly one.
template <typename T>
std::optional<T> integral(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<int64_t>();
        if (number < 0 && !std::numeric_limits<T>::is_signed) return std::nullopt;
        if (number < static_cast<int64_t>(std::numeric_limits<T>::min())) return std::nullopt;
        if (number > 0 && static_cast<uint64_t>(number) > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(number);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::floor(number) != number) return std::nullopt;
        // Doubles at or above 2^63 (2^64 unsigned) do not fit; below that the conversion is exact.
        if (number < static_cast<double>(std::numeric_limits<T>::min())) return std::nullopt;
        if (number >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0) return std::nullopt;
        return static_cast<T>(number);
    }
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> int64(const nlohmann::json& value) { return integral<int64_t>(value); }
std::optional<uint64_t> uint64(const nlohmann::json& value) { return integral<uint64_t>(value); }
std::optional<int32_t> int32(const nlohmann::json& value) { return integral<int32_t>(value); }
std::optional<uint32_t> uint32(const nlohmann::json& value) { return integral<uint32_t>(value); }

std::optional<double> real(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

}  // namespace vantoro::platform::PropertyNumbers
