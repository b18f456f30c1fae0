// Remote diagnostic delivery: the reporter, the drains, the timer, the
// session snapshots, the button reports and the connection-phase reports.

#include "native/App/shell/diagnostics/RemoteDiagnostics.h"

#include <unistd.h>

#include <cmath>
#include <exception>

#include <QPointer>

#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/diagnostics/RemoteDiagnosticLifecycle.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/base/ShellClock.h"
#include "native/App/shell/diagnostics/RemoteDiagnosticsHost.h"
#include "native/App/shell/session/CaptureDiagnostics.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/shell/window/DiagnosticsView.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/Directories.h"
#include "platform/files/UserDefaults.h"
#include "platform/process/ProcessTable.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

using Reporter = RemoteDiagnosticReporter;
constexpr const char* kDiagnosticsPath = "/api/device/diagnostics";
constexpr std::chrono::seconds kOutageCheck{10};
constexpr double kButtonReportSpacing = 2.0;
constexpr int64_t kButtonStage = 11;
constexpr int64_t kOutageStage = 91;
constexpr int64_t kOutageCode = 1;

bool preferenceOn() { return DiagnosticPreference::enabled(platform::UserDefaults::standard()); }

// Reports the earlier runs that ended unexpectedly, then begins this one.
QCoro::Task<void> beginRun(std::shared_ptr<Reporter> reporter, std::string appVersion) {
    const uint64_t birth = platform::ProcessTable::current().birth(getpid());
    auto begun = reporter->beginLifecycle(getpid(), birth, std::move(appVersion), nowMilliseconds(),
                                          RemoteDiagnosticLifecycle::earlierRunGone);
    co_await begun;
}

// Whether a drain started now would pass its website's decision back: only
// an object whose "accepted" is the boolean true accepts the report.
bool acceptedReply(const nlohmann::ordered_json& reply) {
    const auto accepted = reply.find("accepted");
    return accepted != reply.end() && accepted->is_boolean() && accepted->get<bool>();
}

}  // namespace

RemoteDiagnostics::RemoteDiagnostics(RemoteDiagnosticsHost& host, const SessionLifecycle& session, CaptureDiagnostics& capture,
                                     DiagnosticsView& view)
    : host_(host), session_(session), capture_(capture), view_(view) {}

bool RemoteDiagnostics::ready() const {
    const auto& pairing = host_.savedPairing();
    return preferenceOn() && pairing && pairing->DeviceID == deviceID_ && reporter_;
}

void RemoteDiagnostics::showFeedback(const char* text) { view_.showDiagnosticFeedback(text); }

void RemoteDiagnostics::setup() {
    const auto& pairing = host_.savedPairing();
    if (!pairing) return;
    if (pairing->DeviceID == deviceID_ && reporter_) return;
    cancelDrain();
    if (reporter_) {
        // The old device's run ends cleanly; its waiting reports stay in its own directory.
        platform::MainTask::start([old = reporter_](platform::CancellationToken) -> QCoro::Task<void> {
            try {
                auto finished = old->finishLifecycle();
                co_await finished;
            } catch (const std::exception&) {
            }
        });
    }
    std::shared_ptr<Reporter> made;
    try {
        // The Mac's Application Support always exists; the user's data directory may not yet.
        const auto support = platform::Directories::applicationSupport();
        std::error_code ignored;
        std::filesystem::create_directories(support, ignored);
        const auto base = support / Reporter::baseDirectoryName;
        RemoteDiagnosticOutbox{base};
        made = Reporter::make(base, pairing->DeviceID, preferenceOn());
    } catch (const std::exception&) {
        showFeedback(unavailableText);
        return;
    }
    reporter_ = made;
    deviceID_ = pairing->DeviceID;
    platform::MainTask::start([self = QPointer<RemoteDiagnostics>(this), made, version = host_.runningVersion(),
                               ahead = drainsAhead_](platform::CancellationToken) -> QCoro::Task<void> {
        if (!preferenceOn() || !self || !self->ready() || self->reporter_ != made) co_return;
        try {
            auto begun = beginRun(made, version);
            co_await begun;
        } catch (const std::exception&) {
            if (self) self->showFeedback(unavailableText);
            co_return;
        }
        if (self) self->flush();
    });
    startTimer();
}

void RemoteDiagnostics::startTimer() {
    if (timer_) return;
    timer_ = platform::MainTask::start([this](platform::CancellationToken token) -> QCoro::Task<void> {
        while (true) {
            auto paused = platform::Clock::current().pause(interval, token);
            co_await paused;
            timerFired();
        }
    });
}

void RemoteDiagnostics::cancelDrain() {
    if (drain_) drain_->cancel();
    drain_.reset();
    drainID_.reset();
}

void RemoteDiagnostics::setEnabled(bool enabled) {
    const int64_t revision = ++preferenceRevision_;
    if (enabled) {
        setup();
    } else {
        cancelDrain();
    }
    if (!reporter_) return;
    platform::MainTask::start([self = QPointer<RemoteDiagnostics>(this), reporter = reporter_, enabled, revision,
                               version = host_.runningVersion(),
                               ahead = drainsAhead_](platform::CancellationToken) -> QCoro::Task<void> {
        try {
            auto applied = reporter->setEnabled(enabled, revision);
            co_await applied;
            if (!enabled || !self || self->preferenceRevision_ != revision || !preferenceOn()) co_return;
            auto begun = beginRun(reporter, version);
            co_await begun;
        } catch (const std::exception&) {
            if (self) self->showFeedback(unavailableText);
            co_return;
        }
        if (self) self->flush();
    });
}

void RemoteDiagnostics::enqueue(const RemoteDiagnosticIncident& incident) {
    if (!ready()) return;
    platform::MainTask::start([self = QPointer<RemoteDiagnostics>(this), reporter = reporter_, device = deviceID_, incident,
                               ahead = drainsAhead_](platform::CancellationToken) -> QCoro::Task<void> {
        if (!preferenceOn() || !self || self->deviceID_ != device) co_return;
        // An invalid report is refused by the outbox, and the message says so.
        try {
            auto stored = reporter->enqueue(incident);
            co_await stored;
        } catch (const std::exception&) {
            if (self) self->showFeedback(unavailableText);
            co_return;
        }
        if (self) self->flush();
    });
}

void RemoteDiagnostics::flush() {
    if (draining() || !ready()) return;
    const std::string id = platform::Uuid::random().string();
    drainID_ = id;
    // The drain holds `drainsAhead_` too: one cancelled and let go still waits on the reporter's queue until it ends.
    drain_ = platform::MainTask::start([self = QPointer<RemoteDiagnostics>(this), id, pairing = *host_.savedPairing(),
                                        reporter = reporter_,
                                        ahead = drainsAhead_](platform::CancellationToken token) -> QCoro::Task<void> {
        Reporter::Send send = [self, pairing, token](RemoteDiagnosticIncident report) -> QCoro::Task<bool> {
            if (token.isCancelled() || !preferenceOn() || !self || self->deviceID_ != pairing.DeviceID) co_return false;
            const QUrl address = endpointURL(pairing.Endpoint);
            const auto body = nlohmann::ordered_json::parse(report.body().dump());
            auto posted = postJSON(address, kDiagnosticsPath, deviceEnvelope(pairing, kDiagnosticsPath, body));
            const nlohmann::ordered_json reply = co_await posted;
            co_return acceptedReply(reply);
        };
        try {
            auto drain = reporter->flush(send, nowMilliseconds, token);
            co_await drain;
        } catch (const std::exception&) {
            if (self && !token.isCancelled()) self->showFeedback(queuedText);
        }
        // A drain that was replaced never clears its successor.
        if (self && self->drainID_ == id) {
            self->drain_.reset();
            self->drainID_.reset();
        }
    });
}

QCoro::Task<void> RemoteDiagnostics::finish() {
    cancelDrain();
    if (timer_) timer_->cancel();
    timer_.reset();
    if (const auto reporter = reporter_) {
        try {
            auto finished = reporter->finishLifecycle();
            co_await finished;
        } catch (const std::exception&) {
        }
    }
}

void RemoteDiagnostics::timerFired() {
    if (!session_.activeSession().empty() && preferenceOn()) {
        NumericDiagnosticTrail& trail = capture_.trail();
        if (trail.revision() != trail.flushed) {
            trail.flushed = trail.revision();
            storeSessionSnapshot(true);
        }
    }
    flush();
}

// A "capture" report of the trail with stage 0 and code 0, which the outbox
// delivers after every waiting failure report.
void RemoteDiagnostics::storeSessionSnapshot(bool withCounters) {
    RemoteDiagnosticIncident::Fields fields = capture_.trail().snapshot();
    fields["stage"] = 0;
    fields["code"] = 0;
    if (withCounters) {
        for (const auto& [name, value] : capture_.pipelineCounters()) fields[name] = value;
    }
    enqueue({platform::Uuid::random().string(), "capture", nowMilliseconds(), host_.runningVersion(), fields});
}

void RemoteDiagnostics::noteButton(int64_t button, bool down, int64_t code) {
    capture_.noteDiagnosticEvent(kButtonStage, 0, button * 2 + (down ? 1 : 0), code);
    NumericDiagnosticTrail& trail = capture_.trail();
    const double now = uptime();
    const bool reportable = (code == 8101 && !down) || code == 8102 || code == 8103 || code == 8104;
    if (!trail.isEnabled() || button != 2 || !std::isfinite(now) || now < 0 || !reportable) return;
    if (trail.lastButtonReport && (now < *trail.lastButtonReport || now - *trail.lastButtonReport < kButtonReportSpacing)) return;
    trail.lastButtonReport = now;
    storeSessionSnapshot(false);
}

ConnectionPhaseDiagnosticGate::Input RemoteDiagnostics::phaseInput() const {
    ConnectionPhaseDiagnosticGate::Input input = host_.connectionPhase();
    input.preferenceRevision = preferenceRevision_;
    input.reporting = input.reporting && ready();
    return input;
}

void RemoteDiagnostics::observeConnectionPhase() {
    const ConnectionPhaseDiagnosticGate::Change change = phaseGate_.observe(phaseInput(), uptime());
    if (change.changed && outageCheck_) {
        outageCheck_->cancel();
        outageCheck_.reset();
        outageCheckID_.reset();
    }
    if (change.code) publishConnectionPhase(0, 0, *change.code);
    if (!change.ticket) return;
    const ConnectionPhaseDiagnosticGate::Ticket ticket = *change.ticket;
    outageCheckID_ = ticket.serial;
    outageCheck_ = platform::MainTask::start(
        [self = QPointer<RemoteDiagnostics>(this), ticket](platform::CancellationToken token) -> QCoro::Task<void> {
            try {
                auto paused = platform::Clock::current().pause(kOutageCheck, token);
                co_await paused;
            } catch (const platform::CancellationError&) {
                co_return;
            }
            if (!self || token.isCancelled()) co_return;
            if (self->phaseGate_.fire(ticket, self->phaseInput(), uptime()))
                self->publishConnectionPhase(kOutageStage, kOutageCode, ConnectionPhaseDiagnosticGate::code("unavailable"));
            if (self && self->outageCheckID_ == ticket.serial) {
                self->outageCheck_.reset();
                self->outageCheckID_.reset();
            }
        });
}

void RemoteDiagnostics::publishConnectionPhase(int64_t stage, int64_t code, int64_t origin) {
    RemoteDiagnosticIncident::Fields fields = capture_.trail().snapshot();
    fields["stage"] = stage;
    fields["code"] = code;
    fields["origin"] = origin;
    enqueue({platform::Uuid::random().string(), "capture", nowMilliseconds(), host_.runningVersion(), fields});
}

}  // namespace vantoro::shell
