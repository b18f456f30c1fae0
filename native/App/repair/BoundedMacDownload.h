#pragma once

#include <cstdint>
#include <functional>

namespace vantoro {

// The bound and the progress of one update download: it may deliver at most
// `limit` bytes, and the owner sees each whole percent once.
class BoundedMacDownload {
public:
    enum class Verdict { proceed, cancel };

    BoundedMacDownload(int64_t limit, std::function<void(int percent)> progress)
        : limit_(limit), progress_(std::move(progress)) {}

    // Bytes written so far and the total the server announced (-1: none).
    // Cancels, reporting nothing, once either passes the limit; otherwise
    // reports the percent of the limit written when it changed.
    Verdict written(int64_t totalWritten, int64_t totalExpected);

    int64_t limit() const { return limit_; }
    int shown() const { return shown_; }

private:
    int64_t limit_;
    std::function<void(int percent)> progress_;
    int shown_ = -1;
};

}  // namespace vantoro
