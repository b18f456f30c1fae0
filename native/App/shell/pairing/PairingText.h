#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::shell {

// A reply's string member; a member of another type counts as absent.
inline std::optional<std::string> text(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A website address as a pairing saves it: without leading or trailing slashes.
inline std::string withoutOuterSlashes(const std::string& value) {
    const auto first = value.find_first_not_of('/');
    if (first == std::string::npos) return {};
    return value.substr(first, value.find_last_not_of('/') - first + 1);
}

}  // namespace vantoro::shell
