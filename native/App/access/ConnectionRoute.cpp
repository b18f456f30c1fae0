#include "native/App/access/ConnectionRoute.h"

namespace vantoro {

std::optional<ConnectionRoute> ConnectionRoute::fromRawValue(std::string_view raw) {
    for (const auto which : {Case::any, Case::local, Case::tailscale}) {
        if (ConnectionRoute{which}.rawValue() == raw) return ConnectionRoute{which};
    }
    return std::nullopt;
}

ConnectionRoute ConnectionRoute::current(const platform::UserDefaults& defaults) {
    const auto stored = defaults.stringForKey(defaultsKey);
    return stored ? fromRawValue(*stored).value_or(ConnectionRoute{}) : ConnectionRoute{};
}

std::string_view ConnectionRoute::rawValue() const {
    switch (value) {
        case Case::any: return "any";
        case Case::local: return "local";
        case Case::tailscale: return "tailscale";
    }
    return "any";
}

}  // namespace vantoro
