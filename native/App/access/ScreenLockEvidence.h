#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace vantoro {

// Who ended a lock: the remote user when a remote key or text input came
// shortly before the unlock, and how many frames the capture sent while it
// lasted. Value type held by the application delegate.
struct ScreenLockEvidence {
    // A capture's complete and other frame counts.
    using FrameCounts = std::pair<int64_t, int64_t>;

    // Uptime when the current lock began; absent while unlocked.
    std::optional<double> lockedAt;
    // Uptime of the last remote key or text input during the current lock.
    std::optional<double> lastRemoteKeyAt;
    double remoteKeyWindow = 20;
    // The capture's frame counts when the current lock began (none counted for a lock found at launch).
    FrameCounts framesAtLock;

    bool operator==(const ScreenLockEvidence&) const = default;

    void locked(double now, FrameCounts frames = {}) {
        lockedAt = now;
        lastRemoteKeyAt.reset();
        framesAtLock = frames;
    }
    // A remote key or text input at uptime `now`; only a lock keeps it.
    void remoteKey(double now);
    // The "unlocked" journal event when a lock was recorded, with the frames
    // sent since it began (`frames` are the counts now), clearing it; nothing otherwise.
    std::optional<nlohmann::ordered_json> unlocked(double now, bool connected, FrameCounts frames);
};

}  // namespace vantoro
