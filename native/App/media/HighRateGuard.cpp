#include "native/App/media/HighRateGuard.h"

namespace vantoro {

bool HighRateGuard::note(bool encoderBusy, int64_t fps, double now) {
    if (tripped || fps <= 60) {
        start.reset();
        return false;
    }
    if (!start) {
        start = now;
        total = 0;
        busy = 0;
    } else if (now - *start >= 3) {
        if (total >= 60 && static_cast<double>(total) * 0.25 < static_cast<double>(busy)) {
            tripped = true;
            return true;
        }
        start = now;
        total = 0;
        busy = 0;
    }
    ++total;
    if (encoderBusy) ++busy;
    return false;
}

}  // namespace vantoro
