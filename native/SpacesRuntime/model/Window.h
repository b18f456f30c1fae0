#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/encoding/JsonFields.h"
#include "platform/encoding/JsonRecord.h"

namespace vantoro {

// The exact identity of one on-screen window: the window number alone is never
// trusted, since numbers and pids are reused; the owner's start time
// (`processEpoch`, microseconds) names one process lifetime.
struct Window {
    uint32_t id = 0;
    int32_t pid = 0;
    uint64_t processEpoch = 0;

    auto operator<=>(const Window&) const = default;

    template <typename Self, typename Visitor>
    static void fields(Self& self, Visitor& visit) {
        visit("id", self.id);
        visit("pid", self.pid);
        visit("processEpoch", self.processEpoch);
    }

    platform::JsonFields::OrderedJson toJson() const;
    static Window fromJson(const platform::JsonFields::Json& json);
    static platform::JsonFields::OrderedJson listJson(const std::vector<Window>& windows);
    static std::vector<Window> listFromJson(const platform::JsonFields::Json& json);
};

// A window list as a field, read with the window list's own error.
using WindowList = platform::JsonRecord::Functions<&Window::listJson, &Window::listFromJson>;

}  // namespace vantoro

template <>
struct std::hash<vantoro::Window> {
    size_t operator()(const vantoro::Window& window) const noexcept;
};
