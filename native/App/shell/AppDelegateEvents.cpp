#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/pairing/MacError.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;

constexpr const char* kAccessRemainsEnabled = " Access remains enabled.";
constexpr double kFreshFeedbackSeconds = 1;
// The viewer's feedback rows: queue (with decode) and round trip.
constexpr int64_t kViewerQueueStage = 7;
constexpr int64_t kViewerRttStage = 8;
constexpr int64_t kSustainedLagStage = 20;
constexpr int64_t kSustainedLagCode = 2;
// The lag's report names the span the trail requires it to have lasted.
constexpr int64_t kSustainedLagDurationMs = 5000;
// A video write later than this after the one before counts as a gap.
constexpr int64_t kLateWriteGapMs = 50;

// Late rate, bitrate and diagnostic reports describe a network that has moved on.
bool fresh(const json& event) {
    const auto received = Members::real(event, "videoReceivedUptime");
    return received && platform::Clock::current().uptimeSeconds() < *received + kFreshFeedbackSeconds;
}

struct StatisticsName {
    const char* member;
    const char* name;
};

constexpr StatisticsName kArrivalStatistics[] = {
    {"recvMaxGapMs", "viewerRecvMaxGapMs"}, {"recvGaps50", "viewerRecvGaps50"}, {"delaySpreadMs", "viewerDelaySpreadMs"}};
constexpr StatisticsName kPresentationStatistics[] = {{"shownFps", "viewerShownFps"},
                                                      {"refreshFps", "viewerRefreshFps"},
                                                      {"maxGapMs", "viewerMaxGapMs"},
                                                      {"p95GapMs", "viewerP95GapMs"},
                                                      {"gaps50", "viewerGaps50"}};

}  // namespace

void AppDelegate::connectTransport() {
    transport_.setEventHandler([this](const json& event) { handle(event); });
    // Both arrive on the transport's threads; the log guards itself.
    transport_.setVideoWriteGapHandler([stats = videoStats_](double seconds) {
        // Rounded: a gap of whole milliseconds measured in seconds of uptime may come out a hair short.
        const int64_t milliseconds = std::llround(seconds * 1000);
        const double now = uptime();
        stats->maximum("sendMaxGapMs", milliseconds, now);
        if (milliseconds > kLateWriteGapMs) stats->count("sendGaps50", 1, now);
    });
    transport_.setExitCauseHandler([stats = videoStats_](const std::string& cause) {
        stats->count(cause, 1, uptime());
        // The second that saw the helper go is written at once.
        stats->flush();
    });
    sessionCapture().connectOutputs(transport_);
    connectCaptureCallbacks();
}

// Every callback holds the delegate weakly: the capture may outlive it.
void AppDelegate::connectCaptureCallbacks() {
    QPointer<AppDelegate> self(this);
    SessionCaptureCallbacks callbacks;
    callbacks.displayChanged = [self](uint32_t display) {
        if (self) self->input_.displayID = display;
    };
    callbacks.layoutWillChange = [self] {
        if (self) self->input_.release(true);
    };
    callbacks.layoutChanged = [self] {
        if (!self || !self->state_.enabled || self->state_.phase != "connected" || self->session_.sourceTransitionPending())
            return;
        self->sendDisplayStatus("", LayoutChange::changed, Preparation::keepPending);
    };
    callbacks.returnToOwnerSpace = [self] { return self && self->returnToOwnerSpace(); };
    callbacks.parkEnded = [self] {
        if (self) self->session_.stopAfterPark();
    };
    sessionCapture().setCallbacks(std::move(callbacks));
}

void AppDelegate::handle(const json& event) {
    if (!state_.enabled) return;
    const auto name = Members::string(event, "event");
    if (!name) return;
    if (requiredUpdate() && (*name == "start" || *name == "input" || *name == "resumed")) {
        failSession({updateBeforeConnectingText, SessionFailureReason::other, std::nullopt,
                     std::nullopt, SessionFailure::Retry::no, SessionFailure::Wording::plain});
        return;
    }
    if (*name == "coordinator-ready") {
        coordinatorReady(event);
    } else if (*name == "coordinator-unavailable") {
        coordinatorUnavailable(event);
    } else if (*name == "route-refused") {
        const auto refusal = ConnectionRoute::current(platform::UserDefaults::standard()).refusal();
        unavailableWithoutSession(std::string(refusal), SessionFailureReason::transportStatus);
    } else if (*name == "status") {
        unavailableWithoutSession(Members::string(event, "message").value_or("Check the connection and try again."),
                                  SessionFailureReason::transportStatus);
    } else if (*name == "connecting") {
        state_.phase = "connecting";
        setStatus("Connection requested by " + browserLabel() + ". Opening an encrypted session…");
        refreshUI();
    } else if (*name == "transport-exit") {
        failSession({"The connection service stopped.", SessionFailureReason::transportExit, std::nullopt, std::nullopt,
                     SessionFailure::Retry::yes});
    } else if (*name == "transport-security-failure") {
        failSession({"Connection replay protection requires local review.", SessionFailureReason::other});
    } else if (*name == "stop") {
        connectionStop(event);
    } else if (*name == "start") {
        sessionStart(event);
    } else if (*name == "input") {
        if (!session_.activeSession().empty() && sessionMatches(event) && Members::object(event, "input")) input(event);
    } else if (sessionMatches(event)) {
        sessionEvent(*name, event);
    }
}

bool AppDelegate::sessionMatches(const json& event) const {
    const auto session = Members::string(event, "session");
    return session && *session == session_.activeSession();
}

// Events of the active session's viewer: feedback, its own disconnect and its comings and goings.
void AppDelegate::sessionEvent(const std::string& name, const json& event) {
    if (name == "keyframe") {
        sessionCapture().keyframe();
    } else if (name == "disconnect-intent") {
        session_.noteExplicitDisconnect();
    } else if (name == "video-arrival" || name == "video-presentation") {
        videoStatistics(name, event);
    } else if (name == "interrupted") {
        interrupted();
    } else if (name == "resumed") {
        if (state_.phase == "connected") resumed();
    } else {
        viewerFeedback(name, event);
    }
}

void AppDelegate::coordinatorReady(const json& event) {
    if (const json* host = Members::object(event, "host")) updateMetadata(*host);
    if (sessionCapture().holdsStopFailure()) {
        state_.phase = "unavailable";
        setStatus("Access remains enabled. Display cleanup is held; explicit STOP or local review is required.");
        refreshUI();
        return;
    }
    const bool sessionActive = !session_.activeSession().empty();
    const bool returning = state_.phase == "unavailable" && sessionActive;
    if (state_.phase == "checking" || state_.phase == "unavailable") {
        if (sessionActive) {
            state_.phase = "connected";
            setStatus("Remote control active from " + browserLabel() + ". STOP access ends screen, audio and input.");
        } else {
            state_.phase = "ready";
            setStatus("Ready for " + browserLabel() + ". Choose Connect in that browser.");
        }
    }
    if (returning) startClipboard();
    refreshUI();
}

void AppDelegate::coordinatorUnavailable(const json& event) {
    state_.connectionPhaseOutageEligible = true;
    setStatus(Members::string(event, "message").value_or("Cannot reach Brasko.") + kAccessRemainsEnabled);
    if (session_.activeSession().empty()) state_.phase = "unavailable";
    refreshUI();
}

// A helper's refusal ends the session in progress; without one it only
// shows why no browser can connect.
void AppDelegate::unavailableWithoutSession(const std::string& text, SessionFailureReason reason) {
    state_.connectionPhaseOutageEligible = true;
    if (!session_.activeSession().empty()) {
        failSession({text, reason, std::nullopt, std::nullopt, SessionFailure::Retry::yes});
        return;
    }
    state_.phase = "unavailable";
    setStatus(text + kAccessRemainsEnabled);
    refreshUI();
}

void AppDelegate::connectionStop(const json& event) {
    if (session_.activeSession().empty()) {
        if (state_.phase != "connecting") return;
        state_.phase = "ready";
        setStatus("Ready for " + browserLabel() + ". Choose Connect in that browser.");
        refreshUI();
        return;
    }
    if (!sessionMatches(event) || Members::number(event, "offerUntil") != session_.activeOfferUntil()) return;
    failSession({"The browser session ended.", SessionFailureReason::browserStop, std::nullopt, session_.activeSession(),
                 SessionFailure::Retry::yes});
}

void AppDelegate::interrupted() {
    input_.release(true);
    clipboard_.stop();
    setStatus("Connection interrupted. Waiting for the authorized browser to return…");
    refreshUI();
}

void AppDelegate::resumed() {
    input_.release(true);
    sendDisplayStatus(canvas_.viewportRequests().reply(std::nullopt).value_or(""), LayoutChange::unchanged,
                      Preparation::keepPending);
    sendScreenState();
    wakeDisplayForRemoteSession(true);
    startClipboard();
    setStatus("Connection restored for " + browserLabel() + ". STOP access ends screen, audio and input.");
    refreshUI();
}

void AppDelegate::videoStatistics(const std::string& name, const json& event) {
    const double now = platform::Clock::current().uptimeSeconds();
    const auto record = [&](const auto& table) {
        for (const StatisticsName& entry : table) {
            if (const auto number = Members::integer(event, entry.member)) videoStats_->value(entry.name, *number, now);
        }
    };
    if (name == "video-arrival") {
        record(kArrivalStatistics);
        return;
    }
    record(kPresentationStatistics);
    if (const auto refresh = Members::integer(event, "refreshFps")) sessionCapture().setViewerRefresh(*refresh);
}

void AppDelegate::viewerFeedback(const std::string& name, const json& event) {
    const double now = platform::Clock::current().uptimeSeconds();
    if (name == "video-path") {
        const auto local = Members::boolean(event, "local");
        if (!local) return;
        sessionCapture().setLocalPath(*local);
        videoStats_->value("localPath", *local ? 1 : 0, now);
        return;
    }
    if (!fresh(event)) return;
    if (name == "video-rate") {
        if (const auto fps = Members::integer(event, "fps")) {
            sessionCapture().setViewerFrameRate(*fps);
            videoStats_->value("viewerFps", *fps, now);
        }
    } else if (name == "video-bitrate") {
        if (const auto bps = Members::integer(event, "bps")) sessionCapture().setNetworkBitrate(*bps);
    } else if (name == "video-diagnostic") {
        const auto queue = Members::integer(event, "queueMs");
        const auto decode = Members::integer(event, "decodeMs");
        const auto rtt = Members::integer(event, "rttMs");
        captureDiagnostics().noteDiagnosticEvent(kViewerQueueStage, queue.value_or(0), decode.value_or(0), 0);
        captureDiagnostics().noteDiagnosticEvent(kViewerRttStage, rtt.value_or(0), 0, 0);
        videoStats_->value("viewerQueueMs", queue.value_or(-1), now);
        videoStats_->value("viewerDecodeMs", decode.value_or(-1), now);
        videoStats_->value("rttMs", rtt.value_or(-1), now);
        const auto loss = Members::integer(event, "lossPermille");
        if (loss && queue) {
            sessionCapture().noteViewerReport(*loss, *queue, rtt.value_or(-1), Members::integer(event, "decoded").value_or(1));
            videoStats_->value("lossPermille", *loss, now);
        }
        reportSustainedLag(std::max({queue.value_or(0), rtt.value_or(0), decode.value_or(0)}), now);
    }
}

// A viewer that lags at least 500 ms for 5 s is reported once per session,
// with the trail that led there.
void AppDelegate::reportSustainedLag(int64_t lag, double now) {
    NumericDiagnosticTrail& trail = captureDiagnostics().trail();
    if (!trail.sustainedLag(now, lag)) return;
    RemoteDiagnosticIncident::Fields fields = trail.snapshot();
    fields["stage"] = kSustainedLagStage;
    fields["code"] = kSustainedLagCode;
    fields["lagDurationMs"] = kSustainedLagDurationMs;
    enqueueRemoteDiagnostic({platform::Uuid::random().string(), "capture", nowMilliseconds(), installedVersion(), fields});
}

void AppDelegate::sessionStart(const json& event) {
    const auto session = Members::string(event, "session");
    const auto offerUntil = Members::number(event, "offerUntil");
    const json* display = Members::object(event, "display");
    if (!session || !offerUntil || *offerUntil < 1 || !display) return;
    captureDiagnostics().trail().beginSession();
    wakeDisplayForRemoteSession(true);
    input::ChromiumAccessibility::shared().enableFrontmost();
    canvas_.beginSession();
    session_.beginSession(*session, *offerUntil);
    state_.displayRecovery.beginSignedSession();
    sessionCapture().resetFrameRates();
    session_.startCapture(*display, PhysicalDisplayRecoveryPolicy::Session::fresh);
}

void AppDelegate::startClipboard() {
    if (session_.activeSession().empty() || !state_.enabled || state_.phase != "connected") return;
    const std::string session = session_.activeSession();
    QPointer<AppDelegate> self(this);
    clipboard_.start(
        session,
        [self, session] {
            return self && self->state_.enabled && self->state_.phase == "connected" && self->session_.activeSession() == session;
        },
        [self](std::vector<uint8_t> message) {
            if (self) self->transport_.frame(std::move(message), TransportRecord::clipboardText, 0);
        });
}

}  // namespace vantoro::shell
