#include "native/App/media/VideoFrameGate.h"

namespace vantoro {

bool VideoFrameGate::pass(double pts, int64_t frameRate) {
    const double interval = 1.0 / static_cast<double>(frameRate);
    if (!nextSlot) {
        nextSlot = pts + interval;
        return true;
    }
    if (pts < *nextSlot - 0.5 * interval) return false;
    double next = *nextSlot + interval;
    if (pts >= next) next = pts + interval;
    nextSlot = next;
    return true;
}

}  // namespace vantoro
