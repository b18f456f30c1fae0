#pragma once

namespace vantoro::shell {

// The screen-recording and accessibility permissions as last read from the
// system, reread once the reading is old, and whether this run has asked the
// system for screen recording (it asks once per run). Main thread only.
class PermissionCache {
public:
    struct Permissions {
        bool screen = false;
        bool control = false;
    };
    enum class Read { cached, fresh };
    // Whether the owner is looking: the window visible and the application active.
    enum class Watch { watched, unwatched };

    // The cached pair, read afresh when asked or when it is 2 s old while
    // watched, 60 s old otherwise.
    Permissions read(Read read, Watch watch);
    // Asks the system for screen recording unless this run already did.
    void askForScreenOnce();
    bool screenRequested() const { return screenRequested_; }
    // Uptime of the last read; the initial value forces a fresh read.
    double checkedAt() const { return checkedAt_; }

private:
    Permissions cached_;
    double checkedAt_ = -1000.0;
    bool screenRequested_ = false;
};

}  // namespace vantoro::shell
