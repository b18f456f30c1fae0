#pragma once

#include <optional>
#include <string_view>

#include "platform/files/UserDefaults.h"

namespace vantoro {

// The network routes over which a phone may reach this Mac, as the owner
// chose them. Stored as its raw value in the user defaults and read afresh
// wherever it is needed; the helper enforces it.
struct ConnectionRoute {
    enum class Case { any, local, tailscale };

    static constexpr const char* defaultsKey = "vantoro.connectionRoute.v1";

    Case value = Case::any;

    // Exactly "any", "local" or "tailscale" (case-sensitive); nothing otherwise.
    static std::optional<ConnectionRoute> fromRawValue(std::string_view raw);
    // The stored route; `any` when nothing, another type or an unknown text is stored.
    static ConnectionRoute current(const platform::UserDefaults& defaults);

    std::string_view rawValue() const;
    // What the owner is told when the helper refused a phone for this route.
    std::string_view refusal() const;

    bool operator==(const ConnectionRoute&) const = default;
};

}  // namespace vantoro
