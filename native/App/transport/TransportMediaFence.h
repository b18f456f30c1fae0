#pragma once

#include <cstdint>

namespace vantoro {

// Whether media records may go to the helper, and the revision of that
// permission. Every change moves the revision on, so a media record admitted
// under one revision is written only while the fence is still open at that
// very revision: a record from before a stop or a re-opening is dropped.
struct TransportMediaFence {
    uint64_t revision = 0;
    bool allowed = false;

    void open() {
        ++revision;  // wraps
        allowed = true;
    }
    void close() {
        ++revision;  // wraps
        allowed = false;
    }
    // Whether a record admitted at `admittedRevision` may be written now.
    bool admits(uint64_t admittedRevision) const { return allowed && revision == admittedRevision; }

    bool operator==(const TransportMediaFence&) const = default;
};

}  // namespace vantoro
