#include "native/App/media/FeedbackRate.h"

#include <algorithm>

namespace vantoro {
namespace {

constexpr int64_t kLocalBase = 40'000'000;
constexpr int64_t kRelayedBase = 16'000'000;
constexpr int64_t kLocalFloor = 1'000'000;
constexpr int64_t kLocalCeiling = 120'000'000;
constexpr int64_t kRelayedFloor = 8'000'000;
constexpr int64_t kRelayedCeiling = 32'000'000;

}  // namespace

void FeedbackRate::path(bool isLocal) {
    if (!known) {
        rate = isLocal ? kLocalBase : kRelayedBase;
    } else if (isLocal != local) {
        rate = isLocal ? std::max(rate, kLocalBase) : std::min(rate, kRelayedBase);
    }
    known = true;
    local = isLocal;
}

void FeedbackRate::report(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded, double now) {
    heardAt = now;
    if (local) {
        reportLocal(lossPermille, queueMs, decoded);
    } else {
        reportRelayed(lossPermille, rttMs, decoded, now);
    }
}

void FeedbackRate::reportLocal(int64_t lossPermille, int64_t queueMs, int64_t decoded) {
    if (decoded < 1 || queueMs < 0) return;
    const bool heavy = (queueMs >= 120 && lossPermille >= 20) || queueMs >= 250 || lossPermille >= 100;
    if (heavy) {
        rate = std::max(rate * 7 / 10, kLocalFloor);
    } else if (lossPermille == 0 && queueMs < 50) {
        rate = std::min(rate * 3 / 2, kLocalCeiling);
    } else if (lossPermille <= 5 && queueMs < 100) {
        rate = std::min(rate * 5 / 4, kLocalCeiling);
    }
}

void FeedbackRate::reportRelayed(int64_t lossPermille, int64_t rttMs, int64_t decoded, double now) {
    bool highDelay = false;
    if (rttMs > 0) {
        baseRtt = std::min(baseRtt.value_or(rttMs), rttMs);
        highDelay = rttMs - *baseRtt > 100;
    }
    highRtt = highDelay ? highRtt + 1 : 0;
    if (lossPermille > 200) {
        cut(0, now);
    } else if (decoded == 0 || lossPermille > 100) {
        cut(0.5, now);
    } else if (highDelay && highRtt >= 2) {
        cut(0.75, now);
        highRtt = 0;
    } else if (lossPermille <= 20) {
        grow(now);
    }
}

bool FeedbackRate::check(double now) {
    if (!known || local || !heardAt) return false;
    if (now - *heardAt < 3 || now - cutAt.value_or(0) < 2) return false;
    const int64_t before = rate;
    cut(0.7, now);
    return rate != before;
}

void FeedbackRate::cut(double factor, std::optional<double> now) {
    if (climbing) {
        troubleAt = rate;
        climbing = false;
    }
    rate = std::max(static_cast<int64_t>(static_cast<double>(rate) * factor), kRelayedFloor);
    cutAt = now;
}

void FeedbackRate::grow(std::optional<double> now) {
    climbing = true;
    const bool recentCut = !now || *now - cutAt.value_or(-100) < 20;
    const bool nearTrouble = troubleAt && *troubleAt * 9 / 10 < rate * 5 / 4;
    rate = recentCut && nearTrouble ? std::min(rate * 21 / 20, kRelayedCeiling) : std::min(rate * 5 / 4, kRelayedCeiling);
}

}  // namespace vantoro
