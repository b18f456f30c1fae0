#pragma once

#include <chrono>
#include <functional>

#include "platform/tasks/MainTask.h"

namespace vantoro::platform {

// A global monitor of the local user's input events (mouse and keyboard in
// any app), answered by the simulated Mac: it watches the machine's count of
// local input events ("localInputEvents") from a main-thread task and calls
// its handler on the main thread once for every event since it started. A
// "fail" rule makes one look see nothing new (the events are seen at a later
// look); a "return" rule answers the count.
class InputEventMonitor {
public:
    using Handler = std::function<void()>;

    // How often the machine is looked at, on the platform clock.
    static constexpr auto kInterval = std::chrono::milliseconds(20);

    // Starts watching; events before the start are not reported.
    explicit InputEventMonitor(Handler handler);
    // Stops watching; the handler is not called afterwards.
    ~InputEventMonitor();
    InputEventMonitor(const InputEventMonitor&) = delete;
    InputEventMonitor& operator=(const InputEventMonitor&) = delete;

private:
    MainTask task_;
};

}  // namespace vantoro::platform
