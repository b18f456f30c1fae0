#pragma once

#include <nlohmann/json.hpp>

namespace vantoro {

// Whether the console session is locked and whether the displays sleep.
struct ScreenLockSnapshot {
    bool locked = false;
    bool displayAsleep = false;

    bool operator==(const ScreenLockSnapshot&) const = default;

    // The "mac-screen-state" message without its session.
    nlohmann::ordered_json message() const {
        return nlohmann::ordered_json{
            {"type", "mac-screen-state"}, {"version", 1}, {"locked", locked}, {"displayAsleep", displayAsleep}};
    }
};

}  // namespace vantoro
