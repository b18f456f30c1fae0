#include "native/App/media/NetworkRateControl.h"

#include "native/App/media/FrameRates.h"

namespace vantoro {

bool NetworkRateControl::observe(int64_t encodedBps, int64_t estimate, int64_t current, double now) {
    if (estimate <= 0 || encodedBps < 0) return false;
    if (encodedBps > estimate) {
        ++over;
        clearSince.reset();
        if (over < 2) return false;
        over = 0;
        const int64_t step = FrameRates::stepBelow(current);
        if (step >= cap) return false;
        cap = step;
        return true;
    }
    over = 0;
    if (static_cast<double>(estimate) * 0.7 > static_cast<double>(encodedBps) && cap < 120) {
        if (!clearSince) {
            clearSince = now;
            return false;
        }
        if (now - *clearSince < 4) return false;
        cap = FrameRates::stepAbove(cap);
        clearSince = now;
        return true;
    }
    clearSince.reset();
    return false;
}

}  // namespace vantoro
