#include "native/App/access/SessionReplayRetention.h"

#include <algorithm>
#include <cmath>

#include "native/App/access/SessionReplayError.h"

namespace vantoro {
namespace {
// How far the wall clock may drift from the continuous clock between snapshots.
constexpr double kClockToleranceSeconds = 5;
}

std::vector<SessionReplayRetention::Seen> SessionReplayRetention::snapshot(int64_t wall, double elapsed) {
    if (!std::isfinite(elapsed) || wall <= floor) throw SessionReplayError(SessionReplayError::Case::clockRollback);
    if (!anchorWall || !anchorElapsed) {
        anchorWall = wall;
        anchorElapsed = elapsed;
    } else {
        if (elapsed < *anchorElapsed) throw SessionReplayError(SessionReplayError::Case::clockRollback);
        const double wallAdvance = static_cast<double>(wall - *anchorWall) / 1000.0;
        const double elapsedAdvance = elapsed - *anchorElapsed;
        if (std::fabs(wallAdvance - elapsedAdvance) > kClockToleranceSeconds) {
            throw SessionReplayError(SessionReplayError::Case::clockRollback);
        }
    }
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.until < wall && it->second.elapsedDeadline <= elapsed) {
            floor = std::max(floor, it->second.until);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<Seen> seen;
    seen.reserve(entries.size());
    for (const auto& [session, entry] : entries) seen.push_back({session, entry.until});
    return seen;
}

void SessionReplayRetention::retain(const std::string& session, int64_t until, int64_t wall, double elapsed) {
    const double deadline = elapsed + static_cast<double>(std::max<int64_t>(0, until - wall)) / 1000.0;
    auto [it, inserted] = entries.try_emplace(session, Entry{until, deadline});
    if (!inserted) {
        it->second.until = std::max(it->second.until, until);
        it->second.elapsedDeadline = std::max(it->second.elapsedDeadline, deadline);
    }
}

}  // namespace vantoro
