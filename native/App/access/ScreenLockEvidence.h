#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace vantoro {

// Who ended a lock: the remote user when a remote key or text input came
// shortly before the unlock. Value type held by the application delegate.
struct ScreenLockEvidence {
    // Uptime when the current lock began; absent while unlocked.
    std::optional<double> lockedAt;
    // Uptime of the last remote key or text input during the current lock.
    std::optional<double> lastRemoteKeyAt;
    double remoteKeyWindow = 20;

    bool operator==(const ScreenLockEvidence&) const = default;

    void locked(double now) {
        lockedAt = now;
        lastRemoteKeyAt.reset();
    }
    // A remote key or text input at uptime `now`; only a lock keeps it.
    void remoteKey(double now);
    // The "unlocked" journal event when a lock was recorded, clearing it; nothing otherwise.
    std::optional<nlohmann::ordered_json> unlocked(double now, bool connected);
};

}  // namespace vantoro
