#include "native/App/media/BudgetCadence.h"

#include <algorithm>

#include "native/App/media/FrameRates.h"

namespace vantoro {

std::optional<int64_t> BudgetCadence::note(double credit, int64_t frameRate, int64_t cadenceRefresh, double now) {
    if (!start) start = now;
    ++paced;
    if (credit > 0) {
        if (!clearSince) clearSince = now;
    } else {
        ++skipped;
        clearSince.reset();
    }
    if (now - *start < 2) return std::nullopt;
    const int64_t windowPaced = paced;
    const int64_t windowSkipped = skipped;
    start = now;
    paced = 0;
    skipped = 0;
    if (0.1 * static_cast<double>(windowPaced) < static_cast<double>(windowSkipped)) {
        const int64_t lower = FrameRates::cadence(frameRate - 1, cadenceRefresh);
        if (frameRate < cap || lower < cap) {
            cap = lower;
            return cap;
        }
        return std::nullopt;
    }
    if (credit > 0 && cap <= 119 && clearSince && now - *clearSince >= 6) {
        cap = std::min<int64_t>(2 * cap, 120);
        clearSince = now;
        return cap;
    }
    return std::nullopt;
}

}  // namespace vantoro
