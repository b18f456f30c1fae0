#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// The bitrate asked of the network path to the viewer, driven by the
// viewer's periodic reports. A local-network path moves between 1 and 120
// Mbit/s on queueing delay and loss; a relayed path between 8 and 32 Mbit/s,
// cutting on loss, growing delay and silence, and growing gently again near
// the rate at which the last trouble began. Times are seconds of uptime.
struct FeedbackRate {
    int64_t rate = 16'000'000;
    bool local = false;
    bool known = false;
    std::optional<int64_t> baseRtt;
    std::optional<double> heardAt;
    std::optional<double> cutAt;
    int64_t highRtt = 0;
    std::optional<int64_t> troubleAt;
    bool climbing = true;

    bool operator==(const FeedbackRate&) const = default;

    // The first call sets the base rate of the path; later changes of path
    // only raise a rate to the local base or lower it to the relayed one.
    void path(bool isLocal);
    void report(int64_t lossPermille, int64_t queueMs, int64_t rttMs, int64_t decoded, double now);
    // The silence cut of a relayed path; true when `rate` changed.
    bool check(double now);

private:
    void reportLocal(int64_t lossPermille, int64_t queueMs, int64_t decoded);
    void reportRelayed(int64_t lossPermille, int64_t rttMs, int64_t decoded, double now);
    void cut(double factor, std::optional<double> now);
    void grow(std::optional<double> now);
};

}  // namespace vantoro
