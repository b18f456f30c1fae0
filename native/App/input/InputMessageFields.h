#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::input {

// Reads the fields of a viewer input message (a JSON object). A field of the
// wrong type counts as absent: a Boolean is never a number, a number never
// text.
namespace InputMessageFields {

std::optional<std::string> text(const nlohmann::json& message, const char* key);
// Any JSON number (not a Boolean); may be infinite only as far as JSON allows.
std::optional<double> number(const nlohmann::json& message, const char* key);
// A JSON number with no fractional part that fits 64 bits.
std::optional<int64_t> integer(const nlohmann::json& message, const char* key);
std::optional<bool> boolean(const nlohmann::json& message, const char* key);

}  // namespace InputMessageFields
}  // namespace vantoro::input
