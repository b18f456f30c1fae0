#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace vantoro::platform {

// Reading numbers out of the property lists the window server hands out
// (JSON values here) the strict way: a Boolean never passes for a number, and
// a number converts to an integer type only when its value is integral and
// within that type's range.
namespace PropertyNumbers {

std::optional<int64_t> int64(const nlohmann::json& value);
std::optional<uint64_t> uint64(const nlohmann::json& value);
std::optional<int32_t> int32(const nlohmann::json& value);
std::optional<uint32_t> uint32(const nlohmann::json& value);
// Any finite number.
std::optional<double> real(const nlohmann::json& value);

// The value under `key` of a dictionary, converted as above; nothing when
// `dictionary` is not an object or lacks the key.
template <typename Read>
auto field(const nlohmann::json& dictionary, const char* key, Read read) -> decltype(read(dictionary)) {
    if (!dictionary.is_object()) return std::nullopt;
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) return std::nullopt;
    return read(*found);
}

}  // namespace PropertyNumbers
}  // namespace vantoro::platform
