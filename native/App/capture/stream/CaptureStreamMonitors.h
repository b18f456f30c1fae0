#pragma once

#include <optional>
#include <utility>

#include "platform/tasks/MainTask.h"

namespace vantoro {

// The background tasks that watch one stream: the periodic window-layout
// check the stream start begins, and the local diagnostics' context monitor,
// which the stream start or the diagnostics switch begins and the switch may
// end while the stream runs. The stop's stream stage ends both and awaits
// them. A stream's owner let go without a stop lets its monitors go, not
// cancelled: each ends by itself once its stream is no longer current.
// Main thread.
class CaptureStreamMonitors {
public:
    void beginLayoutCheck(platform::MainTask check) { layoutCheck_ = std::move(check); }
    bool layoutCheckRunning() const { return layoutCheck_ && !layoutCheck_->isFinished(); }
    // The layout check, cancelled, for a caller that awaits its end.
    std::optional<platform::MainTask> endLayoutCheck() { return cancelled(layoutCheck_); }
    // Ends the context monitor begun before, if any.
    void beginContextMonitor(platform::MainTask monitor);
    // The context monitor, cancelled, for a caller that awaits its end.
    std::optional<platform::MainTask> endContextMonitor() { return cancelled(contextMonitor_); }

private:
    // `task` cancelled and out of its field.
    static std::optional<platform::MainTask> cancelled(std::optional<platform::MainTask>& task);

    std::optional<platform::MainTask> layoutCheck_;
    std::optional<platform::MainTask> contextMonitor_;
};

}  // namespace vantoro
