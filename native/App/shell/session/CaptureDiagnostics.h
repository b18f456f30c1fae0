#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "native/App/diagnostics/CaptureDiagnosticRing.h"
#include "native/App/diagnostics/CleanupDiagnosticExport.h"
#include "native/App/diagnostics/NumericDiagnosticTrail.h"
#include "native/App/diagnostics/RemoteDiagnosticIncident.h"

namespace vantoro::shell {

// What the delegate's diagnostics ask of the capture controller: its
// numeric trail, a row noted under the present generation, the pipeline
// counters, the hook its failure reports go to and the local capture
// diagnostics the owner may save. Main thread only.
class CaptureDiagnostics {
public:
    using ReportHandler = std::function<void(const RemoteDiagnosticIncident&)>;

    virtual ~CaptureDiagnostics() = default;

    virtual NumericDiagnosticTrail& trail() = 0;
    virtual void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) = 0;
    // The "pipeline_" counters noted so far, read under their lock.
    virtual std::map<std::string, int64_t> pipelineCounters() const = 0;
    virtual void setReportHandler(ReportHandler handler) = 0;
    // The launch-time self-repair's report (stage 95), handed to the report hook at once.
    virtual void recordSelfRepair(int64_t archived, bool displayRestored) = 0;
    // Access was refused because the idle-sleep hold could not be taken: the
    // admission failure of the idle-sleep gate.
    virtual void recordIdleSleepFailure(const std::exception_ptr& error) = 0;
    // The local switch of the capture diagnostics.
    virtual void enableLocalDiagnostics(bool on) = 0;
    // Drops every detailed record, kept ones too; the switch stays.
    virtual void discardDetailedDiagnostics() = 0;
    // Whether a stopped or failed capture left something to save: a kept
    // cleanup diagnostic, kept records or primary failure fields.
    virtual bool holdsRetainedEvidence() const = 0;
    // A stop whose cleanup could not be proven kept its diagnostic: an
    // explicit Stop may still retry that cleanup.
    virtual bool holdsCleanupDiagnostic() const = 0;
    // The local export file's body; throws when it cannot be prepared.
    virtual std::string exportLocalDiagnostics() const = 0;
};

// The trail alone, for a delegate without a capture controller: no
// generations, no counters, no failure reports to hand over, and a ring that
// no capture ever feeds.
class TrailDiagnostics final : public CaptureDiagnostics {
public:
    NumericDiagnosticTrail& trail() override { return trail_; }
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override {
        trail_.note(0, stage, duration, arg0, arg1);
    }
    std::map<std::string, int64_t> pipelineCounters() const override { return {}; }
    void setReportHandler(ReportHandler) override {}
    void recordSelfRepair(int64_t, bool) override {}
    void recordIdleSleepFailure(const std::exception_ptr&) override {}
    void enableLocalDiagnostics(bool on) override { ring_.setEnabledLocally(on); }
    void discardDetailedDiagnostics() override { ring_.setEnabledLocally(ring_.collecting()); }
    bool holdsRetainedEvidence() const override { return ring_.holdsRetainedRecords(); }
    bool holdsCleanupDiagnostic() const override { return false; }
    std::string exportLocalDiagnostics() const override {
        return CleanupDiagnosticExport::combine(ring_.exportLocally(), std::nullopt);
    }

private:
    NumericDiagnosticTrail trail_;
    CaptureDiagnosticRing ring_;
};

}  // namespace vantoro::shell
