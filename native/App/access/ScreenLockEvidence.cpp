#include "native/App/access/ScreenLockEvidence.h"

#include <algorithm>
#include <cstdint>

namespace vantoro {

void ScreenLockEvidence::remoteKey(double now) {
    if (lockedAt) lastRemoteKeyAt = now;
}

std::optional<nlohmann::ordered_json> ScreenLockEvidence::unlocked(double now, bool connected, FrameCounts frames) {
    if (!lockedAt) return std::nullopt;
    const char* source = lastRemoteKeyAt && now - *lastRemoteKeyAt <= remoteKeyWindow ? "remote"
                         : connected                                                  ? "unknown"
                                                                                      : "local";
    nlohmann::ordered_json event{{"event", "unlocked"},
                                 {"lockedSeconds", static_cast<int64_t>(std::max(0.0, now - *lockedAt))},
                                 {"source", source},
                                 {"connected", connected},
                                 {"completeFramesWhileLocked", frames.first - framesAtLock.first},
                                 {"otherFramesWhileLocked", frames.second - framesAtLock.second}};
    lockedAt.reset();
    lastRemoteKeyAt.reset();
    return event;
}

}  // namespace vantoro
