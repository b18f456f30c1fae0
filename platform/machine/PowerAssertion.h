#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vantoro::sim {

// A power assertion held against idle sleep, as the power manager records it.
struct PowerAssertion {
    uint32_t id = 0;
    std::string type;  // "PreventUserIdleSystemSleep"
    std::string name;
    int32_t ownerPid = 0;

    bool operator==(const PowerAssertion&) const = default;
};

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PowerAssertion, id, type, name, ownerPid)

}  // namespace vantoro::sim
