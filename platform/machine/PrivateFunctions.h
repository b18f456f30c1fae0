#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// What the window server's private framework offers on this machine: whether
// it can be opened at all, which of its functions do not resolve by name, and
// the private window-move class with the type encoding of each instance
// operation it has (absent when the class is missing).
struct PrivateFunctions {
    bool frameworkPresent = true;
    std::set<std::string> missing;
    std::optional<std::map<std::string, std::string>> bridgedMoveClass = defaultBridgedMoveClass();

    bool operator==(const PrivateFunctions&) const = default;

    // Whether `function` resolves: it is not missing and, when it is one of
    // the framework's own ("SLS..."), the framework is present.
    bool resolves(const std::string& function) const;

    static std::map<std::string, std::string> defaultBridgedMoveClass();
};

// An absent move class is written as null; a missing key reads as the default class.
void to_json(nlohmann::json& json, const PrivateFunctions& functions);
void from_json(const nlohmann::json& json, PrivateFunctions& functions);

}  // namespace vantoro::sim
