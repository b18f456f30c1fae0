#include <cmath>

#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/CanvasPlanShape.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/encoding/Uuid.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using nlohmann::ordered_json;

}  // namespace

void AppDelegate::sendAppMessage(const ordered_json& message, uint8_t kind) {
    std::string bytes;
    try {
        bytes = platform::JsonWriter::write(message);
    } catch (const std::exception&) {
        // A message that cannot be written is left out; the session goes on.
        return;
    }
    transport_.frame(std::vector<uint8_t>(bytes.begin(), bytes.end()), kind, 0);
}

void AppDelegate::sendViewerMessage(const ordered_json& message) { sendAppMessage(message, TransportRecord::appMessage); }

bool AppDelegate::sourceFitLimited(const SessionDisplayFacts& facts) const {
    if (facts.sourceCanvasPlan && planLimitsFit(*facts.sourceCanvasPlan)) return true;
    const auto& viewport = canvas_.viewportRequests();
    if (viewport.initialHeight < 1 || viewport.latestHeight < 1) return false;
    return differentAspect(static_cast<double>(viewport.initialWidth), static_cast<double>(viewport.initialHeight),
                           static_cast<double>(viewport.latestWidth), static_cast<double>(viewport.latestHeight));
}

void AppDelegate::sendDisplayStatus(const std::string& request, LayoutChange layout, Preparation preparation) {
    if (session_.sourceTransitionPending() && preparation == Preparation::keepPending) {
        sendDisplayPreparation();
        return;
    }
    const SessionDisplayFacts facts = sessionCapture().displayFacts();
    const bool applicationsPrepared = state_.phase == "connected" && !session_.applicationsPreparedRequestId().empty() &&
                                      platform::Clock::current().uptimeSeconds() < session_.applicationsPreparationUntil();
    ordered_json message;
    message["type"] = "display-ready";
    message["captureGeometry"] = facts.captureGeometry;
    message["viewportRequest"] = canvas_.viewportRequests().metadata();
    message["transitionId"] = session_.displayPreparationID();
    message["session"] = session_.activeSession();
    message["requestId"] = request;
    message["layoutChanged"] = layout == LayoutChange::changed;
    message["virtual"] = facts.virtualDisplay;
    message["scale"] = facts.scale;
    message["pixelWidth"] = facts.pixelWidth;
    message["pixelHeight"] = facts.pixelHeight;
    message["arrangedWindows"] = facts.arrangedWindows;
    message["windowLayoutLimited"] = facts.windowLayoutLimited;
    message["sourceFitLimited"] = sourceFitLimited(facts);
    message["applicationsPreparationVersion"] = 0;
    message["applicationsPrepared"] = applicationsPrepared;
    message["applicationsPreparedRequestId"] = session_.applicationsPreparedRequestId();
    message["automaticCanvasTransition"] = canvas_.gate().inFlight;
    message["workspacePaging"] = facts.workspacePaging;
    message["workspacePage"] = facts.workspacePage;
    message["workspacePageCount"] = facts.workspacePageCount;
    message["localAudioMuted"] = true;
    sendAppMessage(message, TransportRecord::displayReady);
    session_.finishDisplayPreparation();
}

void AppDelegate::beginDisplayPreparation() {
    if (!session_.beginDisplayPreparation()) return;
    input_.release(true);
    sendDisplayPreparation();
}

void AppDelegate::finishDisplayTransition() { sendDisplayStatus("", LayoutChange::changed, Preparation::finish); }

void AppDelegate::sendDisplayPreparation() {
    if (!session_.sourceTransitionPending() || session_.activeSession().empty()) return;
    auto& viewport = canvas_.viewportRequests();
    const std::string request = viewport.pendingRequest.value_or("");
    viewport.pendingRequest.reset();
    ordered_json message;
    message["type"] = "display-preparing";
    message["session"] = session_.activeSession();
    message["requestId"] = request;
    message["transitionId"] = session_.displayPreparationID();
    sendAppMessage(message, TransportRecord::appMessage);
}

}  // namespace vantoro::shell
