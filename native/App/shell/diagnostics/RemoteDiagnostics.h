#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QObject>

#include "native/App/diagnostics/ConnectionPhaseDiagnosticGate.h"
#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/diagnostics/RemoteDiagnosticReporter.h"
#include "platform/tasks/MainTask.h"

namespace vantoro::shell {

class CaptureDiagnostics;
class DiagnosticsView;
class RemoteDiagnosticsHost;
class SessionLifecycle;

// Remote diagnostic delivery. The reporter of the saved pairing's device
// stores reports and runs this process's lifecycle; a drain posts the
// waiting reports to the website every 60 s and after each stored report.
// Every step re-reads the switch and the pairing after each wait, so a task
// that outlives a change does nothing. It owns the reporter, the drain, the
// timer, the switch's revision and the connection-phase reports; the pairing
// and the session come from its host. Main thread only.
class RemoteDiagnostics : public QObject {
public:
    static constexpr const char* unavailableText = "Diagnostic reporting is unavailable. Existing local records are kept.";
    static constexpr const char* queuedText = "Reports are queued until the diagnostic service is available.";
    static constexpr std::chrono::seconds interval{60};

    // `view` shows the diagnostics card's line; `capture` holds the trail the reports carry.
    RemoteDiagnostics(RemoteDiagnosticsHost& host, const SessionLifecycle& session, CaptureDiagnostics& capture,
                      DiagnosticsView& view);

    // Makes the reporter belong to the saved pairing's device (at launch and
    // after a pairing is saved), begins this run's lifecycle and starts the timer.
    void setup();
    // The diagnostics switch, after it has been stored.
    void setEnabled(bool enabled);
    // Stores a producer's report for the paired device, then drains.
    void enqueue(const RemoteDiagnosticIncident& incident);
    // Starts a drain unless one runs.
    void flush();
    // The timer's tick: the session snapshot, then a drain.
    void timerFired();
    // Closes this run's lifecycle; the quit path awaits it.
    QCoro::Task<void> finish();
    // A remote pointer-button event: noted in the trail; some outcomes of
    // button 2 store a snapshot, at most one every 2 s.
    void noteButton(int64_t button, bool down, int64_t code);
    // Phase reports and the 10-second outage check, for the state the host describes now.
    void observeConnectionPhase();

    const std::shared_ptr<RemoteDiagnosticReporter>& reporter() const { return reporter_; }
    bool draining() const { return drain_ && !drain_->isFinished(); }
    // No drain runs, cancelled or not, and none is on its way: no store, run
    // beginning or switch change that ends by starting one is under way.
    bool idle() const { return drainsAhead_.use_count() == 1 && !draining(); }
    // The repeating tasks, while they run: the timer, the drain and the outage check.
    const std::optional<platform::MainTask>& timer() const { return timer_; }
    const std::optional<platform::MainTask>& drain() const { return drain_; }
    const std::optional<platform::MainTask>& outageCheck() const { return outageCheck_; }

private:
    bool ready() const;
    void showFeedback(const char* text);
    void startTimer();
    void cancelDrain();
    void storeSessionSnapshot(bool withCounters);
    ConnectionPhaseDiagnosticGate::Input phaseInput() const;
    void publishConnectionPhase(int64_t stage, int64_t code, int64_t origin);

    RemoteDiagnosticsHost& host_;
    const SessionLifecycle& session_;
    CaptureDiagnostics& capture_;
    DiagnosticsView& view_;
    std::shared_ptr<RemoteDiagnosticReporter> reporter_;
    // The device the reporter belongs to.
    std::string deviceID_;
    std::optional<platform::MainTask> drain_;
    // Names the running drain, so a replaced one never clears its successor.
    std::optional<std::string> drainID_;
    std::optional<platform::MainTask> timer_;
    // Raised by every change of the switch: a run begun for an older one stays unbegun.
    int64_t preferenceRevision_ = 0;
    ConnectionPhaseDiagnosticGate phaseGate_;
    std::optional<platform::MainTask> outageCheck_;
    std::optional<int64_t> outageCheckID_;
    // Shared by every drain and every task that ends by starting one, for as long as it runs.
    std::shared_ptr<const bool> drainsAhead_ = std::make_shared<const bool>(true);
};

}  // namespace vantoro::shell
