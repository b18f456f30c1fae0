#pragma once

#include <cstdint>

namespace vantoro {

// The idle-sleep assertion one stream holds while it runs, so the Mac does
// not sleep under a remote session: taken by the stream start once the
// stream runs, released by the stop's stream stage whatever that stage
// proves, and released once. Main thread.
class CaptureSleepAssertion {
public:
    static constexpr const char* name = "Active authorized Brasko session";

    // Takes the assertion. Its answer is not examined: the capture streams
    // whether or not the Mac may sleep.
    void take();
    // Releases the assertion held; nothing when none is.
    void release();
    // The assertion held (0: none).
    uint32_t id() const { return id_; }

private:
    uint32_t id_ = 0;
};

}  // namespace vantoro
