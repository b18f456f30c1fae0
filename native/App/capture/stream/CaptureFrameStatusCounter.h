#pragma once

#include <cstdint>
#include <mutex>

namespace vantoro {

// How many screen samples came complete and how many with another status
// than complete or idle, for the diagnostics.
class CaptureFrameStatusCounter {
public:
    struct Counts {
        int64_t complete = 0;
        int64_t other = 0;
    };

    void noteComplete() {
        std::lock_guard guard(lock_);
        ++counts_.complete;
    }
    void noteOther() {
        std::lock_guard guard(lock_);
        ++counts_.other;
    }
    Counts counts() const {
        std::lock_guard guard(lock_);
        return counts_;
    }

private:
    mutable std::mutex lock_;
    Counts counts_;
};

}  // namespace vantoro
