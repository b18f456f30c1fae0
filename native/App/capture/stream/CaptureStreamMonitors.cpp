#include "native/App/capture/stream/CaptureStreamMonitors.h"

#include <utility>

namespace vantoro {

void CaptureStreamMonitors::beginContextMonitor(platform::MainTask monitor) {
    endContextMonitor();
    contextMonitor_ = std::move(monitor);
}

std::optional<platform::MainTask> CaptureStreamMonitors::cancelled(std::optional<platform::MainTask>& task) {
    auto taken = std::exchange(task, std::nullopt);
    if (taken) taken->cancel();
    return taken;
}

}  // namespace vantoro
