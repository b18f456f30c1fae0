#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// What a Bonjour browse of this application meets on the local network: the
// state the browser reports ("setup", "ready", "waiting" or "failed") and the
// DNS-service error a waiting or failed browser carries (0 for none). The
// system's refusal of the Local Network permission is "waiting" with -65570.
struct LocalNetworkBrowse {
    std::string state = "ready";
    int32_t error = 0;

    bool operator==(const LocalNetworkBrowse&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LocalNetworkBrowse, state, error)

}  // namespace vantoro::sim
