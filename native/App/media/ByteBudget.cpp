#include "native/App/media/ByteBudget.h"

#include <algorithm>

namespace vantoro {

void ByteBudget::decide(int64_t targetBitrate, int64_t encoded, int64_t keyTotal, double now) {
    const double rate = std::max(static_cast<double>(targetBitrate), 1.0);
    const double ceiling = rate * 0.25;
    credit = last ? std::min(ceiling, credit + rate * std::max(now - *last, 0.0)) : ceiling;
    last = now;
    if (produced && encoded >= *produced) {
        const int64_t delta = encoded - *produced;
        const int64_t keyframeDelta = std::clamp<int64_t>(keyTotal - producedKeyframes.value_or(keyTotal), 0, delta);
        credit -= 8.0 * static_cast<double>(delta - keyframeDelta);
        if (keyframeDelta >= 1) {
            credit = std::min(credit, std::max(-0.1 * rate, credit - 8.0 * static_cast<double>(keyframeDelta)));
        }
    }
    produced = encoded;
    producedKeyframes = keyTotal;
}

}  // namespace vantoro
