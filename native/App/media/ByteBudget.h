#pragma once

#include <cstdint>
#include <optional>

namespace vantoro {

// A credit of bits that refills at the encoder's target bitrate, up to a
// quarter of a second of it, and is spent by the bytes the encoder produced
// since the last decision. Key-frame bytes are charged only down to a debt of
// a tenth of a second, so one key frame does not starve the frames after it.
// Times are seconds of the host clock.
struct ByteBudget {
    double credit = 0;
    std::optional<double> last;
    std::optional<int64_t> produced;
    std::optional<int64_t> producedKeyframes;

    bool operator==(const ByteBudget&) const = default;

    // One decision: refill for the time since the last one, then charge the
    // bytes produced since (`encoded` and `keyTotal` are the encoder's
    // running totals of all and of key-frame bytes).
    void decide(int64_t targetBitrate, int64_t encoded, int64_t keyTotal, double now);
    // The budget drops the frame while its credit is used up.
    bool exhausted() const { return credit <= 0; }
};

}  // namespace vantoro
