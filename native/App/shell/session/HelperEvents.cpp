#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "native/App/access/ConnectionRoute.h"
#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/pairing/MacError.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/session/HelperEventMembers.h"
#include "native/App/shell/session/HelperEvents.h"
#include "native/App/transport/TransportRecord.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Members = HelperEventMembers;
using nlohmann::json;
using LayoutChange = ViewerInputHost::LayoutChange;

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

void HelperEvents::connect() {
    // Both arrive on the transport's threads; the log guards itself.
    parts_.transport.setVideoWriteGapHandler([stats = videoStats_](double seconds) {
        // Rounded: a gap of whole milliseconds measured in seconds of uptime may come out a hair short.
        const int64_t milliseconds = std::llround(seconds * 1000);
        const double now = uptime();
        stats->maximum("sendMaxGapMs", milliseconds, now);
        if (milliseconds > kLateWriteGapMs) stats->count("sendGaps50", 1, now);
    });
    parts_.transport.setExitCauseHandler([stats = videoStats_](const std::string& cause) {
        stats->count(cause, 1, uptime());
        // The second that saw the helper go is written at once.
        stats->flush();
    });
    parts_.capture.connectOutputs(parts_.transport);
    connectCaptureCallbacks();
}

// Every callback holds the events weakly: the capture may outlive them and the delegate that owns them.
void HelperEvents::connectCaptureCallbacks() {
    QPointer<HelperEvents> self(this);
    SessionCaptureCallbacks callbacks;
    callbacks.displayChanged = [self](uint32_t display) {
        if (self) self->parts_.input.displayID = display;
    };
    callbacks.layoutWillChange = [self] {
        if (self) self->parts_.input.release(true);
    };
    callbacks.layoutChanged = [self] {
        if (!self || !self->parts_.state.enabled || self->parts_.state.phase != "connected" ||
            self->parts_.session.sourceTransitionPending())
            return;
        self->host_.sendDisplayStatus("", LayoutChange::changed);
    };
    callbacks.returnToOwnerSpace = [self] { return self && self->host_.returnToOwnerSpace(); };
    callbacks.parkEnded = [self] {
        if (self) self->parts_.session.stopAfterPark();
    };
    parts_.capture.setCallbacks(std::move(callbacks));
}

void HelperEvents::handle(const json& event) {
    if (!parts_.state.enabled) return;
    const auto name = Members::string(event, "event");
    if (!name) return;
    if (host_.requiredUpdate() && (*name == "start" || *name == "input" || *name == "resumed")) {
        parts_.session.failSession(SessionFailure::updateRequired());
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
        parts_.state.phase = "connecting";
        setStatus("Connection requested by " + host_.browserLabel() + ". Opening an encrypted session…");
        host_.refreshWindow();
    } else if (*name == "transport-exit") {
        parts_.session.failSession({"The connection service stopped.", SessionFailureReason::transportExit, std::nullopt,
                                    std::nullopt, SessionFailure::Retry::yes});
    } else if (*name == "transport-security-failure") {
        parts_.session.failSession({"Connection replay protection requires local review.", SessionFailureReason::other});
    } else if (*name == "stop") {
        connectionStop(event);
    } else if (*name == "start") {
        sessionStart(event);
    } else if (*name == "input") {
        if (!parts_.session.activeSession().empty() && sessionMatches(event) && Members::object(event, "input"))
            input_.handle(event);
    } else if (sessionMatches(event)) {
        sessionEvent(*name, event);
    }
}

bool HelperEvents::sessionMatches(const json& event) const {
    const auto session = Members::string(event, "session");
    return session && *session == parts_.session.activeSession();
}

// Events of the active session's viewer: feedback, its own disconnect and its comings and goings.
void HelperEvents::sessionEvent(const std::string& name, const json& event) {
    if (name == "keyframe") {
        parts_.capture.keyframe();
    } else if (name == "disconnect-intent") {
        parts_.session.noteExplicitDisconnect();
    } else if (name == "video-arrival" || name == "video-presentation") {
        videoStatistics(name, event);
    } else if (name == "interrupted") {
        interrupted();
    } else if (name == "resumed") {
        if (parts_.state.phase == "connected") resumed();
    } else {
        viewerFeedback(name, event);
    }
}

void HelperEvents::coordinatorReady(const json& event) {
    if (const json* host = Members::object(event, "host")) host_.updateMetadata(*host);
    if (parts_.capture.holdsStopFailure()) {
        parts_.state.phase = "unavailable";
        setStatus("Access remains enabled. Display cleanup is held; explicit STOP or local review is required.");
        host_.refreshWindow();
        return;
    }
    const bool sessionActive = !parts_.session.activeSession().empty();
    const bool returning = parts_.state.phase == "unavailable" && sessionActive;
    if (parts_.state.phase == "checking" || parts_.state.phase == "unavailable") {
        if (sessionActive) {
            parts_.state.phase = "connected";
            setStatus("Remote control active from " + host_.browserLabel() + ". STOP access ends screen, audio and input.");
        } else {
            parts_.state.phase = "ready";
            setStatus("Ready for " + host_.browserLabel() + ". Choose Connect in that browser.");
        }
    }
    if (returning) startClipboard();
    host_.refreshWindow();
}

void HelperEvents::coordinatorUnavailable(const json& event) {
    parts_.state.connectionPhaseOutageEligible = true;
    setStatus(Members::string(event, "message").value_or("Cannot reach Brasko.") + kAccessRemainsEnabled);
    if (parts_.session.activeSession().empty()) parts_.state.phase = "unavailable";
    host_.refreshWindow();
}

// A helper's refusal ends the session in progress; without one it only
// shows why no browser can connect.
void HelperEvents::unavailableWithoutSession(const std::string& text, SessionFailureReason reason) {
    parts_.state.connectionPhaseOutageEligible = true;
    if (!parts_.session.activeSession().empty()) {
        parts_.session.failSession({text, reason, std::nullopt, std::nullopt, SessionFailure::Retry::yes});
        return;
    }
    parts_.state.phase = "unavailable";
    setStatus(text + kAccessRemainsEnabled);
    host_.refreshWindow();
}

void HelperEvents::connectionStop(const json& event) {
    if (parts_.session.activeSession().empty()) {
        if (parts_.state.phase != "connecting") return;
        parts_.state.phase = "ready";
        setStatus("Ready for " + host_.browserLabel() + ". Choose Connect in that browser.");
        host_.refreshWindow();
        return;
    }
    if (!sessionMatches(event) || Members::number(event, "offerUntil") != parts_.session.activeOfferUntil()) return;
    parts_.session.failSession({"The browser session ended.", SessionFailureReason::browserStop, std::nullopt,
                                parts_.session.activeSession(), SessionFailure::Retry::yes});
}

void HelperEvents::interrupted() {
    parts_.input.release(true);
    clipboard_.stop();
    setStatus("Connection interrupted. Waiting for the authorized browser to return…");
    host_.refreshWindow();
}

void HelperEvents::resumed() {
    parts_.input.release(true);
    host_.sendDisplayStatus(parts_.viewport.reply(std::nullopt).value_or(""), LayoutChange::unchanged);
    host_.sendScreenState();
    host_.wakeDisplayForRemoteSession(true);
    startClipboard();
    setStatus("Connection restored for " + host_.browserLabel() + ". STOP access ends screen, audio and input.");
    host_.refreshWindow();
}

void HelperEvents::videoStatistics(const std::string& name, const json& event) {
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
    if (const auto refresh = Members::integer(event, "refreshFps")) parts_.capture.setViewerRefresh(*refresh);
}

void HelperEvents::viewerFeedback(const std::string& name, const json& event) {
    const double now = platform::Clock::current().uptimeSeconds();
    if (name == "video-path") {
        const auto local = Members::boolean(event, "local");
        if (!local) return;
        parts_.capture.setLocalPath(*local);
        videoStats_->value("localPath", *local ? 1 : 0, now);
        return;
    }
    if (!fresh(event)) return;
    if (name == "video-rate") {
        if (const auto fps = Members::integer(event, "fps")) {
            parts_.capture.setViewerFrameRate(*fps);
            videoStats_->value("viewerFps", *fps, now);
        }
    } else if (name == "video-bitrate") {
        if (const auto bps = Members::integer(event, "bps")) parts_.capture.setNetworkBitrate(*bps);
    } else if (name == "video-diagnostic") {
        const auto queue = Members::integer(event, "queueMs");
        const auto decode = Members::integer(event, "decodeMs");
        const auto rtt = Members::integer(event, "rttMs");
        parts_.diagnostics.noteDiagnosticEvent(kViewerQueueStage, queue.value_or(0), decode.value_or(0), 0);
        parts_.diagnostics.noteDiagnosticEvent(kViewerRttStage, rtt.value_or(0), 0, 0);
        videoStats_->value("viewerQueueMs", queue.value_or(-1), now);
        videoStats_->value("viewerDecodeMs", decode.value_or(-1), now);
        videoStats_->value("rttMs", rtt.value_or(-1), now);
        const auto loss = Members::integer(event, "lossPermille");
        if (loss && queue) {
            parts_.capture.noteViewerReport(*loss, *queue, rtt.value_or(-1), Members::integer(event, "decoded").value_or(1));
            videoStats_->value("lossPermille", *loss, now);
        }
        reportSustainedLag(std::max({queue.value_or(0), rtt.value_or(0), decode.value_or(0)}), now);
    }
}

// A viewer that lags at least 500 ms for 5 s is reported once per session,
// with the trail that led there.
void HelperEvents::reportSustainedLag(int64_t lag, double now) {
    NumericDiagnosticTrail& trail = parts_.diagnostics.trail();
    if (!trail.sustainedLag(now, lag)) return;
    RemoteDiagnosticIncident::Fields fields = trail.snapshot();
    fields["stage"] = kSustainedLagStage;
    fields["code"] = kSustainedLagCode;
    fields["lagDurationMs"] = kSustainedLagDurationMs;
    host_.enqueueRemoteDiagnostic(
        {platform::Uuid::random().string(), "capture", nowMilliseconds(), host_.runningVersion(), fields});
}

void HelperEvents::sessionStart(const json& event) {
    const auto session = Members::string(event, "session");
    const auto offerUntil = Members::number(event, "offerUntil");
    const json* display = Members::object(event, "display");
    if (!session || !offerUntil || *offerUntil < 1 || !display) return;
    parts_.diagnostics.trail().beginSession();
    host_.wakeDisplayForRemoteSession(true);
    input::ChromiumAccessibility::shared().enableFrontmost();
    host_.beginCanvasSession();
    parts_.session.beginSession(*session, *offerUntil);
    parts_.state.displayRecovery.beginSignedSession();
    parts_.capture.resetFrameRates();
    parts_.session.startCapture(*display, PhysicalDisplayRecoveryPolicy::Session::fresh);
}

void HelperEvents::startClipboard() {
    if (parts_.session.activeSession().empty() || !parts_.state.enabled || parts_.state.phase != "connected") return;
    const std::string session = parts_.session.activeSession();
    QPointer<HelperEvents> self(this);
    clipboard_.start(
        session,
        [self, session] {
            return self && self->parts_.state.enabled && self->parts_.state.phase == "connected" &&
                   self->parts_.session.activeSession() == session;
        },
        [self](std::vector<uint8_t> message) {
            if (self) self->parts_.transport.frame(std::move(message), TransportRecord::clipboardText, 0);
        });
}

void HelperEvents::setStatus(const std::string& text) { window_.showStatus(QString::fromStdString(text)); }

}  // namespace vantoro::shell
