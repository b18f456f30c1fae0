#include "native/App/media/FrameRates.h"

#include <algorithm>

namespace vantoro {

int64_t FrameRates::snap(int64_t rate) {
    for (int64_t step : ladder) {
        if (step <= rate) return step;
    }
    return ladder.back();
}

bool FrameRates::onLadder(int64_t rate) { return std::find(ladder.begin(), ladder.end(), rate) != ladder.end(); }

int64_t FrameRates::stepBelow(int64_t rate) {
    for (int64_t step : ladder) {
        if (step < rate) return step;
    }
    return ladder.back();
}

int64_t FrameRates::stepAbove(int64_t rate) {
    for (auto step = ladder.rbegin(); step != ladder.rend(); ++step) {
        if (*step > rate) return *step;
    }
    return ladder.front();
}

int64_t FrameRates::choose(int64_t viewer, int64_t network, int64_t display, std::optional<int64_t> refresh) {
    const int64_t limit = display > 15 ? std::min({viewer, network, display}) : std::min({viewer, network, int64_t{15}});
    return cadence(snap(limit), refresh.value_or(display));
}

int64_t FrameRates::cadence(int64_t rate, int64_t refresh) {
    if (refresh != 30 && refresh != 60 && refresh != 120) return rate;
    for (int64_t divisor = 1; divisor <= 8; ++divisor) {
        if (refresh % divisor != 0) continue;
        const int64_t aligned = refresh / divisor;
        if (aligned <= rate && onLadder(aligned)) return aligned;
    }
    return 15;
}

}  // namespace vantoro
