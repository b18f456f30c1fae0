#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/input/CommitResult.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/shell/session/RequestIdLength.h"
#include "native/App/shell/session/ViewerInput.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;
using LayoutChange = ViewerInputHost::LayoutChange;

// Rows of the numeric trail noted for the viewer's inputs.
constexpr int64_t kResizeStage = 4;
constexpr int64_t kKeyboardReportStage = 5;
constexpr int64_t kInputDelayStage = 6;
// A keyboard report's reason, 1 to 30, is noted as 21 to 50.
constexpr int64_t kKeyboardReasonOffset = 20;
constexpr int64_t kLongestInputDelayMs = 1'000'000;

// Inputs that show the owner's remote presence: the capture counts them as interaction.
bool interactive(std::string_view type) {
    static const std::set<std::string_view> types{"text", "clipboard", "button", "wheel",       "magnify",
                                                  "key",  "move",      "system", "window-cycle"};
    return types.contains(type);
}

bool validRequestId(const json& input) {
    const auto id = Members::string(input, "requestId");
    return id && id->size() >= kShortestRequestId && id->size() <= kLongestRequestId;
}

}  // namespace

void ViewerInput::handle(const json& event) {
    const json& input = *Members::object(event, "input");
    const std::string type = Members::string(input, "type").value_or("");
    const bool accepted = parts_.state.phase == "connected" && !parts_.session.sourceTransitionPending();
    // An input without a deadline is always late.
    const double deadline = Members::real(event, "inputDeadlineUptime").value_or(0);
    if (type == "button") noteButton(input, accepted, deadline);
    if (!accepted && type != "resize" && type != "release") {
        parts_.input.release(true);
        return;
    }
    if (const auto received = Members::real(event, "inputReceivedUptime")) noteInputDelay(*received);
    const bool ahead = uptime() < deadline;
    if (ahead && interactive(type)) {
        parts_.capture.noteUserInteraction();
        wake_.poke(false);
        if (type == "key" || type == "text") lockEvidence_.remoteKey(uptime());
    }
    if (type == "text" || type == "clipboard") {
        const auto operationId = Members::string(input, "operationId");
        const auto text = Members::string(input, "text");
        if (operationId && text) {
            commitInput(type, *operationId, *text, deadline);
            return;
        }
    }
    if (!ahead) return;
    inputByType(input, type, deadline);
}

// How long the input waited since the transport read it, in steps of 10 ms.
void ViewerInput::noteInputDelay(double received) {
    const double elapsed = std::floor((uptime() - received) * 1000);
    const int64_t delay = static_cast<int64_t>(std::clamp(elapsed, 0.0, static_cast<double>(kLongestInputDelayMs)));
    parts_.diagnostics.noteDiagnosticEvent(kInputDelayStage, delay / 10 * 10, 0, 0);
}

// Every button message of the session reaches the trail with its outcome:
// accepted in time, accepted late, or not accepted.
void ViewerInput::noteButton(const json& input, bool accepted, double deadline) {
    const auto button = Members::integer(input, "button");
    const auto down = Members::boolean(input, "down");
    if (!button || *button < 0 || *button > 2 || !down) return;
    const int64_t code = !accepted ? 8103 : uptime() < deadline ? 8100 : 8104;
    host_.noteButtonDiagnostic(*button, *down, code);
}

// Text and clipboard inputs are answered even when late: the viewer waits
// for the outcome of each one, and a late one is refused.
void ViewerInput::commitInput(const std::string& type, const std::string& operationId, const std::string& text, double deadline) {
    const std::string session = parts_.session.activeSession();
    const auto stillValid = [this, session, deadline] {
        return parts_.state.enabled && parts_.session.activeSession() == session && uptime() < deadline;
    };
    const input::CommitResult result =
        type == "clipboard" ? parts_.input.commitClipboard(text, stillValid) : parts_.input.commitText(text, stillValid);
    nlohmann::ordered_json message;
    message["type"] = "input-result";
    message["session"] = session;
    message["operationId"] = operationId;
    message["status"] = input::commitResultWord(result);
    std::string bytes;
    try {
        bytes = platform::JsonWriter::write(message);
    } catch (const std::exception&) {
        return;
    }
    parts_.transport.frame(std::vector<uint8_t>(bytes.begin(), bytes.end()), TransportRecord::inputResult, 0);
}

void ViewerInput::inputByType(const json& input, const std::string& type, double deadline) {
    if (type == "system" && Members::string(input, "action") == "applications") return;
    if (type == "keyboard-report") {
        const auto reason = Members::number(input, "reason");
        if (reason && *reason >= 1 && *reason <= 30) {
            parts_.diagnostics.noteDiagnosticEvent(kKeyboardReportStage, 0, 1, *reason + kKeyboardReasonOffset);
            return;
        }
    } else if (type == "resize") {
        resize(input, deadline);
        return;
    } else if (type == "window-cycle" && validRequestId(input)) {
        if (parts_.state.phase == "connected") startDesktopStep(input, deadline);
        return;
    } else if (type == "workspace" && Members::integer(input, "page") && validRequestId(input)) {
        const int64_t page = *Members::integer(input, "page");
        if (parts_.state.phase == "connected" && page >= 0 && page < parts_.capture.workspaceCount()) {
            startDesktopStep(input, deadline);
        }
        return;
    } else if (type == "focus") {
        if (const auto request = Members::string(input, "requestId")) host_.sendFocusAt(*request, input);
        return;
    } else if (type == "clear-field") {
        host_.clearFocusedField();
        return;
    }
    parts_.input.apply(input);
    host_.noteDesktopStep(input);
    if (type == "button" && Members::boolean(input, "down") == false) host_.followClickFocus(input, deadline);
}

void ViewerInput::resize(const json& input, double deadline) {
    parts_.diagnostics.noteDiagnosticEvent(kResizeStage, 0, 0, 0);
    parts_.input.release(true);
    if (input.contains("compatibilityMode")) {
        host_.sendDisplayStatus(Members::string(input, "requestId").value_or(""), LayoutChange::unchanged);
        return;
    }
    if (!CaptureViewportRequests::validResize(input)) return;
    if (Members::boolean(input, "virtual") != true) {
        parts_.session.cancelFitRestore();
        fitRestore_.cancelPending();
    }
    const auto phase =
        parts_.state.phase == "connecting" ? CaptureViewportRequests::Phase::connecting : CaptureViewportRequests::Phase::other;
    auto& viewport = parts_.viewport;
    if (viewport.deferOrientationIfNeeded(input, phase, deadline, uptime())) return;
    if (viewport.retainSource(input)) {
        if (parts_.state.phase == "connected") {
            host_.sendDisplayStatus(viewport.reply(std::nullopt).value_or(""), LayoutChange::unchanged);
        }
        return;
    }
    parts_.session.startCapture(input, PhysicalDisplayRecoveryPolicy::Session::continuing);
}

// A window cycle or a workspace page replaces the capture task: it waits for
// the running start or step and acts only while this session is current and
// the input's deadline has not passed.
void ViewerInput::startDesktopStep(const json& input, double deadline) {
    parts_.input.release(true);
    const int64_t operation = parts_.session.operation();
    const std::string session = parts_.session.activeSession();
    const uint32_t display = parts_.input.displayID;
    const auto still = [this, operation, session] {
        return parts_.state.enabled && parts_.session.operation() == operation && parts_.session.activeSession() == session;
    };
    parts_.session.replaceCaptureTask(ShellTask::start([this, previous = parts_.session.captureTask(), input, operation, session,
                                                        display, deadline, still]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        if (!still() || uptime() >= deadline) co_return;
        const std::string request = Members::string(input, "requestId").value_or("");
        std::string failure;
        std::optional<std::string> outcome;
        try {
            auto step = parts_.capture.desktopStep(input, display, still, deadline);
            outcome = co_await std::move(step);
        } catch (const platform::CancellationError&) {
            // A page that waited for another layout step past its moment ends unanswered.
            co_return;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!failure.empty()) {
            parts_.session.failSession({"Desktop navigation failed: " + failure, SessionFailureReason::other, operation, session,
                                        SessionFailure::Retry::yes});
            co_return;
        }
        if (outcome) {
            if (parts_.session.activeSession() == session) sendWindowCycleResult(session, request, *outcome);
        } else if (parts_.state.enabled && parts_.session.operation() == operation) {
            host_.sendDisplayStatus(request, LayoutChange::unchanged);
        }
    }));
}

void ViewerInput::sendWindowCycleResult(const std::string& session, const std::string& request, const std::string& status) {
    nlohmann::ordered_json message;
    message["type"] = "window-cycle-result";
    message["session"] = session;
    message["requestId"] = request;
    message["status"] = status;
    host_.sendViewerMessage(message);
}

}  // namespace vantoro::shell
