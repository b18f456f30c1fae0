#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "native/App/transport/TransportMediaFence.h"

namespace vantoro {

// The video records of one helper generation that are admitted and not yet
// finished, each judged once, when its stall deadline comes. One watchdog
// serves them all: it waits for the earliest deadline not yet judged, judges
// every record due by then and waits again while any is left, so a record
// costs no timer of its own. Not thread-safe: the transport's state lock
// guards it.
class TransportStallWatch {
public:
    // The outcome of one look: how many records stalled, and the deadline
    // the watchdog waits for next (none: it ends, and the next admission
    // arms a new one).
    struct Judgement {
        int stalled = 0;
        std::optional<double> next;
    };

    explicit TransportStallWatch(double stallAfterSeconds) : stallAfter_(stallAfterSeconds) {}

    // Records an admitted video record (uptime seconds). The deadline a new
    // watchdog must wait for, when none is armed.
    std::optional<double> admit(uint64_t id, double admitted, uint64_t revision);
    // The record has finished on the write queue, written or not.
    void finish(uint64_t id) { pending_.erase(id); }
    // Judges every record whose deadline is `due` or earlier: it stalled
    // when it is still pending and the fence still admits its revision.
    Judgement judge(double due, const TransportMediaFence& fence);
    // A new generation: nothing pending, no watchdog armed.
    void clear();

private:
    struct Pending {
        double deadline = 0;
        uint64_t revision = 0;
        bool judged = false;
    };

    std::optional<double> earliestUnjudged() const;

    double stallAfter_;
    std::map<uint64_t, Pending> pending_;
    bool armed_ = false;
};

}  // namespace vantoro
