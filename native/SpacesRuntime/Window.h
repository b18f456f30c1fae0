#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "native/SpacesRuntime/JsonFields.h"

namespace vantoro {

// The exact identity of one on-screen window: the window number alone is never
// trusted, since numbers and pids are reused; the owner's start time
// (`processEpoch`, microseconds) names one process lifetime.
struct Window {
    uint32_t id = 0;
    int32_t pid = 0;
    uint64_t processEpoch = 0;

    auto operator<=>(const Window&) const = default;

    JsonFields::OrderedJson toJson() const;
    static Window fromJson(const JsonFields::Json& json);
    static JsonFields::OrderedJson listJson(const std::vector<Window>& windows);
    static std::vector<Window> listFromJson(const JsonFields::Json& json);
};

}  // namespace vantoro

template <>
struct std::hash<vantoro::Window> {
    size_t operator()(const vantoro::Window& window) const noexcept;
};
