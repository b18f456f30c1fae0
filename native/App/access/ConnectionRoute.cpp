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

std::string_view ConnectionRoute::refusal() const {
    switch (value) {
        case Case::local:
            return "A phone tried to connect from outside this Mac's network and Tailscale. Tailscale settings allow "
                   "only those.";
        case Case::tailscale: return "A phone tried to connect without Tailscale. Tailscale settings allow Tailscale only.";
        case Case::any: break;
    }
    return "The connection used a route that is not allowed.";
}

}  // namespace vantoro
