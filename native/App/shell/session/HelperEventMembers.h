#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::shell {

// The typed members of a helper event or a viewer input: a member of another
// type counts as absent.
struct HelperEventMembers {
    static std::optional<std::string> string(const nlohmann::json& event, const char* key);
    // An integer JSON number that fits 64 bits; a fraction counts as absent.
    static std::optional<int64_t> integer(const nlohmann::json& event, const char* key);
    // Any JSON number, fractions cut off ("offerUntil", "reason").
    static std::optional<int64_t> number(const nlohmann::json& event, const char* key);
    static std::optional<double> real(const nlohmann::json& event, const char* key);
    static std::optional<bool> boolean(const nlohmann::json& event, const char* key);
    static const nlohmann::json* object(const nlohmann::json& event, const char* key);
};

}  // namespace vantoro::shell
