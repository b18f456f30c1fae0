#include <QTimer>

#include <array>
#include <chrono>

#include "native/App/diagnostics/EvidenceTrailStage.h"
#include "native/App/input/EditableFocus.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/shell/session/RequestIdLength.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;
using nlohmann::ordered_json;
namespace Focus = input::EditableFocus;

// Accessibility time-outs of the focus questions, in seconds.
constexpr float kHintTimeout = 0.3F;
constexpr float kInspectTimeout = 0.15F;
constexpr float kContainingTimeout = 0.3F;
constexpr float kRetryTimeout = 0.25F;
constexpr float kMissTimeout = 0.1F;
// Delays before each retry of a click that found no field, in milliseconds.
constexpr std::array<int, 5> kRetryDelays{100, 100, 100, 200, 200};
constexpr int64_t kLastAttempt = 4;
constexpr int kClickFollowUpMs = 80;
constexpr int kClearBackspaceMs = 250;
constexpr int64_t kFocusStage = 5;

bool editable(const json& result) { return Members::boolean(result, "editable") == true; }

int milliseconds(double seconds) { return static_cast<int>(seconds * 1000); }

}  // namespace

// The delay is a pause of the platform clock, so it runs on the same time
// as everything else the session waits for.
void AppDelegate::sendFocusHint(double after) {
    const std::string session = session_.activeSession();
    const int64_t operation = session_.operation();
    QPointer<AppDelegate> self(this);
    ShellTask::start([self, session, operation, after, token = focusHints_]() -> QCoro::Task<void> {
        try {
            co_await platform::Clock::current().pause(std::chrono::milliseconds(milliseconds(after)), token);
        } catch (const platform::CancellationError&) {
            co_return;  // the delegate ended first
        }
        if (!self || !self->state_.enabled || self->state_.phase != "connected" || self->session_.activeSession() != session ||
            self->session_.operation() != operation) {
            co_return;
        }
        ordered_json message = Focus::focusedField(self->input_.displayID, kHintTimeout);
        message["type"] = "input-focus";
        message["hint"] = true;
        message["session"] = session;
        message["requestId"] = "";
        self->sendAppMessage(message, TransportRecord::appMessage);
    });
}

void AppDelegate::sendFocus(const std::string& request, const json& value, FocusQuery query) {
    if (request.size() < kShortestRequestId || request.size() > kLongestRequestId) return;
    const uint32_t display = input_.displayID;
    const auto x = Members::real(value, "x");
    const auto y = Members::real(value, "y");
    if (query == FocusQuery::click && x && y && Focus::dockAt(display, *x, *y)) {
        answerFocus(request, json{{"editable", false}, {"known", true}}, query);
        return;
    }
    const auto mode = query == FocusQuery::hitTest ? input::InspectMode::hitTest : input::InspectMode::focusMustContain;
    const json inspected = Focus::inspect(display, x, y, mode, kInspectTimeout);
    if (query == FocusQuery::hitTest || editable(inspected) || !x || !y) {
        answerFocus(request, inspected, query);
        return;
    }
    if (const auto containing = Focus::focusedFieldContaining(display, *x, *y, kContainingTimeout)) {
        answerFocus(request, *containing, query);
        return;
    }
    retryFocus(request, *x, *y, 0);
}

// A click whose field was not focused yet is asked again a few times: the
// focus often follows the click by a fraction of a second.
void AppDelegate::retryFocus(const std::string& request, double x, double y, int64_t attempt) {
    const std::string session = session_.activeSession();
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(kRetryDelays[static_cast<size_t>(attempt)], this, [self, request, x, y, attempt, session] {
        if (!self) return;
        const uint32_t display = self->input_.displayID;
        json result = Focus::inspect(display, x, y, input::InspectMode::focusMustContain, kRetryTimeout);
        if (!editable(result)) {
            if (auto containing = Focus::focusedFieldContaining(display, x, y, kRetryTimeout)) {
                result = std::move(*containing);
            } else if (auto web = Focus::focusedWebField(display, x, y, kRetryTimeout)) {
                result = std::move(*web);
            }
        }
        if (!self->state_.enabled || self->session_.activeSession() != session) return;
        if (!editable(result) && attempt < kLastAttempt) {
            self->retryFocus(request, x, y, attempt + 1);
            return;
        }
        if (!editable(result)) {
            auto& capture = self->sessionCapture();
            capture.noteDiagnosticEvent(kEvidenceStage, 0, Focus::missTrace(display, x, y, kMissTimeout), 7110);
            capture.noteDiagnosticEvent(kEvidenceStage, 0, Focus::lastMissOffset(), 7113);
            capture.noteDiagnosticEvent(kEvidenceStage, 0, Focus::missEvidence(kMissTimeout), 7068);
        }
        self->answerFocus(request, result, FocusQuery::click);
    });
}

void AppDelegate::answerFocus(const std::string& request, const json& result, FocusQuery query) {
    const bool isEditable = editable(result);
    sessionCapture().noteDiagnosticEvent(kFocusStage, 0, isEditable ? 1 : 0, query == FocusQuery::hitTest ? 0 : 1);
    ordered_json message = result;
    message["type"] = "input-focus";
    message["session"] = session_.activeSession();
    message["requestId"] = request;
    message["afterClick"] = query == FocusQuery::click;
    sendAppMessage(message, TransportRecord::appMessage);
}

// After a released click that asked for it, the field under the click is reported.
void AppDelegate::followClickFocus(const json& input, double deadline) {
    const auto request = Members::string(input, "focusRequestId");
    if (!request) return;
    const std::string session = session_.activeSession();
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(kClickFollowUpMs, this, [self, request = *request, input, session, deadline] {
        if (!self || !self->state_.enabled || self->session_.activeSession() != session) return;
        if (platform::Clock::current().uptimeSeconds() >= deadline) return;
        self->sendFocus(request, input, FocusQuery::click);
    });
}

void AppDelegate::pressChord(const std::vector<std::string>& keys) {
    for (const auto& key : keys) input_.apply(json{{"type", "key"}, {"code", key}, {"down", true}});
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        input_.apply(json{{"type", "key"}, {"code", *key}, {"down", false}});
}

void AppDelegate::sendClearDone(const std::string& session) {
    ordered_json message;
    message["type"] = "clear-done";
    message["session"] = session;
    sendAppMessage(message, TransportRecord::appMessage);
}

void AppDelegate::clearFocusedField() {
    const uint32_t display = input_.displayID;
    const bool found = editable(Focus::focusedField(display, kHintTimeout)) ||
                       Focus::focusedWebField(display, std::nullopt, std::nullopt, kHintTimeout).has_value();
    sessionCapture().noteDiagnosticEvent(kFocusStage, 0, found ? 1 : 0, found ? 41 : 40);
    if (!found) {
        pressChord({"AltLeft", "Backspace"});
        sendClearDone(session_.activeSession());
        return;
    }
    pressChord({"MetaLeft", "KeyA"});
    const std::string session = session_.activeSession();
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(kClearBackspaceMs, this, [self, session] {
        if (!self || !self->state_.enabled || self->session_.activeSession() != session) return;
        self->pressChord({"Backspace"});
        self->sendClearDone(session);
    });
}

}  // namespace vantoro::shell
