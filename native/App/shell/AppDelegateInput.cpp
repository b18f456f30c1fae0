#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "native/App/canvas/CaptureViewportRequests.h"
#include "native/App/input/CommitResult.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/pairing/RequestIdLength.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/encoding/JsonWriter.h"
#include "platform/tasks/CancellationToken.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;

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

void AppDelegate::input(const json& event) {
    const json& input = *Members::object(event, "input");
    const std::string type = Members::string(input, "type").value_or("");
    const bool accepted = state_.phase == "connected" && !session_.sourceTransitionPending();
    // An input without a deadline is always late.
    const double deadline = Members::real(event, "inputDeadlineUptime").value_or(0);
    if (type == "button") noteButton(input, accepted, deadline);
    if (!accepted && type != "resize" && type != "release") {
        input_.release(true);
        return;
    }
    if (const auto received = Members::real(event, "inputReceivedUptime")) noteInputDelay(*received);
    const bool ahead = uptime() < deadline;
    if (ahead && interactive(type)) {
        sessionCapture().noteUserInteraction();
        remoteDisplayWake_.poke(false);
        if (type == "key" || type == "text") noteRemoteKey();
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
void AppDelegate::noteInputDelay(double received) {
    const double elapsed = std::floor((uptime() - received) * 1000);
    const int64_t delay = static_cast<int64_t>(std::clamp(elapsed, 0.0, static_cast<double>(kLongestInputDelayMs)));
    captureDiagnostics().noteDiagnosticEvent(kInputDelayStage, delay / 10 * 10, 0, 0);
}

// Every button message of the session reaches the trail with its outcome:
// accepted in time, accepted late, or not accepted.
void AppDelegate::noteButton(const json& input, bool accepted, double deadline) {
    const auto button = Members::integer(input, "button");
    const auto down = Members::boolean(input, "down");
    if (!button || *button < 0 || *button > 2 || !down) return;
    const int64_t code = !accepted ? 8103 : uptime() < deadline ? 8100 : 8104;
    remoteDiagnostics_->noteButton(*button, *down, code);
}

// Text and clipboard inputs are answered even when late: the viewer waits
// for the outcome of each one, and a late one is refused.
void AppDelegate::commitInput(const std::string& type, const std::string& operationId, const std::string& text, double deadline) {
    const std::string session = session_.activeSession();
    const auto stillValid = [this, session, deadline] {
        return state_.enabled && session_.activeSession() == session && uptime() < deadline;
    };
    const input::CommitResult result =
        type == "clipboard" ? input_.commitClipboard(text, stillValid) : input_.commitText(text, stillValid);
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
    transport_.frame(std::vector<uint8_t>(bytes.begin(), bytes.end()), TransportRecord::inputResult, 0);
}

void AppDelegate::inputByType(const json& input, const std::string& type, double deadline) {
    if (type == "system" && Members::string(input, "action") == "applications") return;
    if (type == "keyboard-report") {
        const auto reason = Members::number(input, "reason");
        if (reason && *reason >= 1 && *reason <= 30) {
            captureDiagnostics().noteDiagnosticEvent(kKeyboardReportStage, 0, 1, *reason + kKeyboardReasonOffset);
            return;
        }
    } else if (type == "resize") {
        resize(input, deadline);
        return;
    } else if (type == "window-cycle" && validRequestId(input)) {
        if (state_.phase == "connected") startDesktopStep(input, deadline);
        return;
    } else if (type == "workspace" && Members::integer(input, "page") && validRequestId(input)) {
        const int64_t page = *Members::integer(input, "page");
        if (state_.phase == "connected" && page >= 0 && page < sessionCapture().workspaceCount()) {
            startDesktopStep(input, deadline);
        }
        return;
    } else if (type == "focus") {
        if (const auto request = Members::string(input, "requestId")) sendFocus(*request, input, FocusQuery::hitTest);
        return;
    } else if (type == "clear-field") {
        clearFocusedField();
        return;
    }
    input_.apply(input);
    noteDesktopStep(input);
    if (type == "button" && Members::boolean(input, "down") == false) followClickFocus(input, deadline);
}

void AppDelegate::resize(const json& input, double deadline) {
    captureDiagnostics().noteDiagnosticEvent(kResizeStage, 0, 0, 0);
    input_.release(true);
    if (input.contains("compatibilityMode")) {
        sendDisplayStatus(Members::string(input, "requestId").value_or(""), LayoutChange::unchanged, Preparation::keepPending);
        return;
    }
    if (!CaptureViewportRequests::validResize(input)) return;
    if (Members::boolean(input, "virtual") != true) {
        cancelFitRestore();
        canvas_.fitRestore().cancelPending();
    }
    const auto phase =
        state_.phase == "connecting" ? CaptureViewportRequests::Phase::connecting : CaptureViewportRequests::Phase::other;
    auto& viewport = canvas_.viewportRequests();
    if (viewport.deferOrientationIfNeeded(input, phase, deadline, uptime())) return;
    if (viewport.retainSource(input)) {
        if (state_.phase == "connected") {
            sendDisplayStatus(viewport.reply(std::nullopt).value_or(""), LayoutChange::unchanged, Preparation::keepPending);
        }
        return;
    }
    session_.startCapture(input, PhysicalDisplayRecoveryPolicy::Session::continuing);
}

// A window cycle or a workspace page replaces the capture task: it waits for
// the running start or step and acts only while this session is current and
// the input's deadline has not passed.
void AppDelegate::startDesktopStep(const json& input, double deadline) {
    input_.release(true);
    const int64_t operation = session_.operation();
    const std::string session = session_.activeSession();
    const uint32_t display = input_.displayID;
    const auto still = [this, operation, session] {
        return state_.enabled && session_.operation() == operation && session_.activeSession() == session;
    };
    session_.replaceCaptureTask(ShellTask::start([this, previous = session_.captureTask(), input, operation, session, display,
                                                  deadline, still]() -> QCoro::Task<void> {
        if (previous) co_await previous->finished();
        if (!still() || uptime() >= deadline) co_return;
        const std::string request = Members::string(input, "requestId").value_or("");
        std::string failure;
        std::optional<std::string> outcome;
        try {
            auto step = sessionCapture().desktopStep(input, display, still, deadline);
            outcome = co_await std::move(step);
        } catch (const platform::CancellationError&) {
            // A page that waited for another layout step past its moment ends unanswered.
            co_return;
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!failure.empty()) {
            failSession({"Desktop navigation failed: " + failure, SessionFailureReason::other, operation, session,
                         SessionFailure::Retry::yes});
            co_return;
        }
        if (outcome) {
            if (session_.activeSession() == session) sendWindowCycleResult(session, request, *outcome);
        } else if (state_.enabled && session_.operation() == operation) {
            sendDisplayStatus(request, LayoutChange::unchanged, Preparation::keepPending);
        }
    }));
}

void AppDelegate::sendWindowCycleResult(const std::string& session, const std::string& request, const std::string& status) {
    nlohmann::ordered_json message;
    message["type"] = "window-cycle-result";
    message["session"] = session;
    message["requestId"] = request;
    message["status"] = status;
    sendAppMessage(message, TransportRecord::appMessage);
}

}  // namespace vantoro::shell
