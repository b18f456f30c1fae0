#include "native/App/media/MediaTime.h"

namespace vantoro {

double MediaTime::seconds() const {
    return valid() ? static_cast<double>(value) / static_cast<double>(timescale) : 0.0;
}

int64_t MediaTime::microseconds() const {
    if (!valid()) return 0;
    // Whole seconds and the remainder apart, so that nanosecond timescales
    // over days of uptime do not overflow; the remainder carries the sign of
    // `value`, so rounding it half away from zero rounds the whole time so.
    const int64_t whole = value / timescale;
    const int64_t remainder = value % timescale;
    const int64_t scaled = remainder * 1'000'000;
    int64_t fraction = scaled / timescale;
    const int64_t left = scaled % timescale;
    if (2 * (left < 0 ? -left : left) >= timescale) fraction += scaled < 0 ? -1 : 1;
    return whole * 1'000'000 + fraction;
}

}  // namespace vantoro
