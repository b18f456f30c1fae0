#include "native/App/input/InputMessageFields.h"

#include <cmath>

namespace vantoro::input::InputMessageFields {
namespace {

const nlohmann::json* field(const nlohmann::json& message, const char* key) {
    if (!message.is_object()) return nullptr;
    const auto found = message.find(key);
    return found == message.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> text(const nlohmann::json& message, const char* key) {
    const auto* value = field(message, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<double> number(const nlohmann::json& message, const char* key) {
    const auto* value = field(message, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<int64_t> integer(const nlohmann::json& message, const char* key) {
    const auto* value = field(message, key);
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return value->get<int64_t>();
    }
    const double number = value->get<double>();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e18) return std::nullopt;
    return static_cast<int64_t>(number);
}

std::optional<bool> boolean(const nlohmann::json& message, const char* key) {
    const auto* value = field(message, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

}  // namespace vantoro::input::InputMessageFields
