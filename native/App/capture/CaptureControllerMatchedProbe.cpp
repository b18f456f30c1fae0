// The capture probe's matched evidence: its recorder and the host context
// it keeps beside each sampled frame.
#include <unistd.h>

#include "native/App/capture/CaptureController.h"
#include "native/bridge/VTCurrentSpace.h"
#include "native/bridge/VTDesktopAdapter.h"
#include "platform/mac/DisplayServices.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/WindowServer.h"
#include "platform/tasks/Clock.h"

namespace vantoro {

void CaptureController::setMatchedProbe(std::shared_ptr<MatchedCaptureProbe> probe) {
    streamSlot_.setMatchedProbe(std::move(probe));
}

MatchedProbeHostContext CaptureController::matchedProbeHostContext() const {
    MatchedProbeHostContext context;
    context.sourceDisplay = geometry_.display();
    context.physicalDisplay = virtual_ ? virtual_->physicalDisplayID() : platform::DisplayServices::mainDisplayID();
    const auto physicalBounds = platform::DisplayServices::bounds(context.physicalDisplay);
    const auto rows = platform::WindowServer::copyWindowInfo(
        platform::WindowServer::kListOnScreenOnly | platform::WindowServer::kListExcludeDesktopElements, 0);
    context.collectWindows(rows, physicalBounds, static_cast<int32_t>(::getpid()));
    context.sampledAt = platform::Clock::current().uptimeSeconds();
    context.generation = generation_;
    const auto front = platform::FrontmostApplication::current();
    context.frontPID = front && front->pid ? *front->pid : 0;
    context.sourceSpace = VTCurrentSpace(context.sourceDisplay);
    context.physicalSpace = VTCurrentSpace(context.physicalDisplay);
    context.sourceWidth = geometry_.source().width;
    context.sourceHeight = geometry_.source().height;
    context.configuredWidth = geometry_.encoded().width;
    context.configuredHeight = geometry_.encoded().height;
    for (const auto& window : windows_.diagnosticWindowRead()()) context.selectedLayoutWindows.push_back(window.toJson());
    return context;
}

}  // namespace vantoro
