#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "native/App/access/ClipboardSyncState.h"
#include "native/App/access/Pasteboard.h"
#include "platform/tasks/MainTask.h"

namespace vantoro {

// Sends what the owner copies on the Mac to the connected browser: every
// 0.4 s it looks at the pasteboard's change count, and a new plain text
// becomes one message for `output`. The sync ends by itself at the first
// look where `valid` fails. Main thread only.
class ClipboardSyncMonitor {
public:
    using Valid = std::function<bool()>;
    using Output = std::function<void(std::vector<uint8_t> message)>;

    static constexpr std::chrono::milliseconds interval{400};

    explicit ClipboardSyncMonitor(Pasteboard& pasteboard);
    ~ClipboardSyncMonitor();
    ClipboardSyncMonitor(const ClipboardSyncMonitor&) = delete;
    ClipboardSyncMonitor& operator=(const ClipboardSyncMonitor&) = delete;

    // Only changes after this call are sent.
    void start(std::string session, Valid valid, Output output);
    void stop();

    bool running() const { return timer_.has_value(); }
    const ClipboardSyncState& state() const { return state_; }

private:
    void tick();
    // The pasteboard's text while its count is still `count`; nothing for
    // content marked private or passing, or a change in between.
    std::optional<std::string> guardedRead(int64_t count) const;

    Pasteboard& pasteboard_;
    ClipboardSyncState state_;
    std::optional<platform::MainTask> timer_;
    Valid valid_;
    Output output_;
};

}  // namespace vantoro
