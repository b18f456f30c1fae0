#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/machine/SimError.h"

namespace vantoro::sim {

// Enumerations of the model are stored by name; an unknown name is refused
// rather than read as some default case.
template <typename E, size_t N>
using EnumNames = std::array<std::pair<E, const char*>, N>;

template <typename E, size_t N>
const char* enumName(E value, const EnumNames<E, N>& names) {
    for (const auto& [candidate, name] : names) {
        if (candidate == value) return name;
    }
    throw SimError(SimError::Case::invalid, "enumeration value out of range");
}

template <typename E, size_t N>
E enumFromName(const nlohmann::json& json, const EnumNames<E, N>& names, const char* what) {
    const auto text = json.get<std::string>();
    for (const auto& [value, name] : names) {
        if (text == name) return value;
    }
    throw SimError(SimError::Case::invalid, std::string("unknown ") + what + " \"" + text + "\"");
}

}  // namespace vantoro::sim
