#include <unistd.h>

#include <cmath>
#include <exception>

#include <QPointer>

#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/diagnostics/RemoteDiagnosticLifecycle.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/ShellClock.h"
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

bool AppDelegate::remoteDiagnosticsReady() const {
    return preferenceOn() && state_.config && state_.config->DeviceID == remoteDiagnosticDeviceID_ && remoteDiagnosticReporter_;
}

void AppDelegate::showDiagnosticFeedback(const char* text) { controls_.diagnosticFeedback->setText(text); }

void AppDelegate::setupRemoteDiagnostics() {
    if (!state_.config) return;
    if (state_.config->DeviceID == remoteDiagnosticDeviceID_ && remoteDiagnosticReporter_) return;
    cancelRemoteDiagnosticDrain();
    if (remoteDiagnosticReporter_) {
        // The old device's run ends cleanly; its waiting reports stay in its own directory.
        platform::MainTask::start([old = remoteDiagnosticReporter_](platform::CancellationToken) -> QCoro::Task<void> {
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
        made = Reporter::make(base, state_.config->DeviceID, preferenceOn());
    } catch (const std::exception&) {
        showDiagnosticFeedback(diagnosticsUnavailableText);
        return;
    }
    remoteDiagnosticReporter_ = made;
    remoteDiagnosticDeviceID_ = state_.config->DeviceID;
    platform::MainTask::start([self = QPointer<AppDelegate>(this), made,
                               version = installedVersion()](platform::CancellationToken) -> QCoro::Task<void> {
        if (!preferenceOn() || !self || !self->remoteDiagnosticsReady() || self->remoteDiagnosticReporter_ != made) co_return;
        try {
            auto begun = beginRun(made, version);
            co_await begun;
        } catch (const std::exception&) {
            if (self) self->showDiagnosticFeedback(diagnosticsUnavailableText);
            co_return;
        }
        if (self) self->flushRemoteDiagnostics();
    });
    startRemoteDiagnosticTimer();
}

void AppDelegate::startRemoteDiagnosticTimer() {
    if (remoteDiagnosticTimer_) return;
    remoteDiagnosticTimer_ = platform::MainTask::start([this](platform::CancellationToken token) -> QCoro::Task<void> {
        while (true) {
            auto paused = platform::Clock::current().pause(remoteDiagnosticInterval, token);
            co_await paused;
            remoteDiagnosticTimerFired();
        }
    });
}

void AppDelegate::cancelRemoteDiagnosticDrain() {
    if (remoteDiagnosticTask_) remoteDiagnosticTask_->cancel();
    remoteDiagnosticTask_.reset();
    remoteDiagnosticTaskID_.reset();
}

void AppDelegate::setRemoteDiagnosticsEnabled(bool enabled) {
    const int64_t revision = ++remoteDiagnosticPreferenceRevision_;
    if (enabled) {
        setupRemoteDiagnostics();
    } else {
        cancelRemoteDiagnosticDrain();
    }
    if (!remoteDiagnosticReporter_) return;
    platform::MainTask::start([self = QPointer<AppDelegate>(this), reporter = remoteDiagnosticReporter_, enabled, revision,
                               version = installedVersion()](platform::CancellationToken) -> QCoro::Task<void> {
        try {
            auto applied = reporter->setEnabled(enabled, revision);
            co_await applied;
            if (!enabled || !self || self->remoteDiagnosticPreferenceRevision_ != revision || !preferenceOn()) co_return;
            auto begun = beginRun(reporter, version);
            co_await begun;
        } catch (const std::exception&) {
            if (self) self->showDiagnosticFeedback(diagnosticsUnavailableText);
            co_return;
        }
        if (self) self->flushRemoteDiagnostics();
    });
}

void AppDelegate::enqueueRemoteDiagnostic(const RemoteDiagnosticIncident& incident) {
    if (!remoteDiagnosticsReady()) return;
    platform::MainTask::start([self = QPointer<AppDelegate>(this), reporter = remoteDiagnosticReporter_,
                               device = remoteDiagnosticDeviceID_, incident](platform::CancellationToken) -> QCoro::Task<void> {
        if (!preferenceOn() || !self || self->remoteDiagnosticDeviceID_ != device) co_return;
        // An invalid report is refused by the outbox, and the message says so.
        try {
            auto stored = reporter->enqueue(incident);
            co_await stored;
        } catch (const std::exception&) {
            if (self) self->showDiagnosticFeedback(diagnosticsUnavailableText);
            co_return;
        }
        if (self) self->flushRemoteDiagnostics();
    });
}

void AppDelegate::flushRemoteDiagnostics() {
    if (remoteDiagnosticDraining() || !remoteDiagnosticsReady()) return;
    const std::string id = platform::Uuid::random().string();
    remoteDiagnosticTaskID_ = id;
    remoteDiagnosticTask_ =
        platform::MainTask::start([self = QPointer<AppDelegate>(this), id, pairing = *state_.config,
                                   reporter = remoteDiagnosticReporter_](platform::CancellationToken token) -> QCoro::Task<void> {
            Reporter::Send send = [self, pairing, token](RemoteDiagnosticIncident report) -> QCoro::Task<bool> {
                if (token.isCancelled() || !preferenceOn() || !self || self->remoteDiagnosticDeviceID_ != pairing.DeviceID)
                    co_return false;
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
                if (self && !token.isCancelled()) self->showDiagnosticFeedback(diagnosticsQueuedText);
            }
            // A drain that was replaced never clears its successor.
            if (self && self->remoteDiagnosticTaskID_ == id) {
                self->remoteDiagnosticTask_.reset();
                self->remoteDiagnosticTaskID_.reset();
            }
        });
}

QCoro::Task<void> AppDelegate::finishRemoteDiagnostics() {
    cancelRemoteDiagnosticDrain();
    if (remoteDiagnosticTimer_) remoteDiagnosticTimer_->cancel();
    remoteDiagnosticTimer_.reset();
    if (const auto reporter = remoteDiagnosticReporter_) {
        try {
            auto finished = reporter->finishLifecycle();
            co_await finished;
        } catch (const std::exception&) {
        }
    }
}

void AppDelegate::remoteDiagnosticTimerFired() {
    if (!session_.activeSession().empty() && preferenceOn()) {
        NumericDiagnosticTrail& trail = captureDiagnostics().trail();
        if (trail.revision() != trail.flushed) {
            trail.flushed = trail.revision();
            storeSessionSnapshot(true);
        }
    }
    flushRemoteDiagnostics();
}

// A "capture" report of the trail with stage 0 and code 0, which the outbox
// delivers after every waiting failure report.
void AppDelegate::storeSessionSnapshot(bool withCounters) {
    RemoteDiagnosticIncident::Fields fields = captureDiagnostics().trail().snapshot();
    fields["stage"] = 0;
    fields["code"] = 0;
    if (withCounters) {
        for (const auto& [name, value] : captureDiagnostics().pipelineCounters()) fields[name] = value;
    }
    enqueueRemoteDiagnostic({platform::Uuid::random().string(), "capture", nowMilliseconds(), installedVersion(), fields});
}

void AppDelegate::noteButtonDiagnostic(int64_t button, bool down, int64_t code) {
    captureDiagnostics().noteDiagnosticEvent(kButtonStage, 0, button * 2 + (down ? 1 : 0), code);
    NumericDiagnosticTrail& trail = captureDiagnostics().trail();
    const double now = uptime();
    const bool reportable = (code == 8101 && !down) || code == 8102 || code == 8103 || code == 8104;
    if (!trail.isEnabled() || button != 2 || !std::isfinite(now) || now < 0 || !reportable) return;
    if (trail.lastButtonReport && (now < *trail.lastButtonReport || now - *trail.lastButtonReport < kButtonReportSpacing)) return;
    trail.lastButtonReport = now;
    storeSessionSnapshot(false);
}

ConnectionPhaseDiagnosticGate::Input AppDelegate::connectionPhaseDiagnosticInput() const {
    ConnectionPhaseDiagnosticGate::Input input;
    input.phase = state_.phase;
    if (state_.config) input.deviceBinding = state_.config->DeviceID + "|" + state_.config->BrowserKey;
    input.generation = session_.lifecycle();
    input.preferenceRevision = remoteDiagnosticPreferenceRevision_;
    input.enabled = state_.enabled;
    input.reporting = !pairing_.running() && !state_.terminating && remoteDiagnosticsReady();
    input.outageEligible = state_.connectionPhaseOutageEligible;
    return input;
}

void AppDelegate::observeConnectionPhaseDiagnostics() {
    if (state_.phase != "unavailable") state_.connectionPhaseOutageEligible = true;
    const ConnectionPhaseDiagnosticGate::Change change =
        connectionPhaseDiagnosticGate_.observe(connectionPhaseDiagnosticInput(), uptime());
    if (change.changed && connectionPhaseDiagnosticTask_) {
        connectionPhaseDiagnosticTask_->cancel();
        connectionPhaseDiagnosticTask_.reset();
        connectionPhaseDiagnosticTaskID_.reset();
    }
    if (change.code) publishConnectionPhaseDiagnostic(0, 0, *change.code);
    if (!change.ticket) return;
    const ConnectionPhaseDiagnosticGate::Ticket ticket = *change.ticket;
    connectionPhaseDiagnosticTaskID_ = ticket.serial;
    connectionPhaseDiagnosticTask_ = platform::MainTask::start([self = QPointer<AppDelegate>(this),
                                                                ticket](platform::CancellationToken token) -> QCoro::Task<void> {
        try {
            auto paused = platform::Clock::current().pause(kOutageCheck, token);
            co_await paused;
        } catch (const platform::CancellationError&) {
            co_return;
        }
        if (!self || token.isCancelled()) co_return;
        if (self->connectionPhaseDiagnosticGate_.fire(ticket, self->connectionPhaseDiagnosticInput(), uptime()))
            self->publishConnectionPhaseDiagnostic(kOutageStage, kOutageCode, ConnectionPhaseDiagnosticGate::code("unavailable"));
        if (self && self->connectionPhaseDiagnosticTaskID_ == ticket.serial) {
            self->connectionPhaseDiagnosticTask_.reset();
            self->connectionPhaseDiagnosticTaskID_.reset();
        }
    });
}

void AppDelegate::publishConnectionPhaseDiagnostic(int64_t stage, int64_t code, int64_t origin) {
    RemoteDiagnosticIncident::Fields fields = captureDiagnostics().trail().snapshot();
    fields["stage"] = stage;
    fields["code"] = code;
    fields["origin"] = origin;
    enqueueRemoteDiagnostic({platform::Uuid::random().string(), "capture", nowMilliseconds(), installedVersion(), fields});
}

}  // namespace vantoro::shell
