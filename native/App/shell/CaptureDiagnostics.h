#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "native/App/diagnostics/NumericDiagnosticTrail.h"
#include "native/App/diagnostics/RemoteDiagnosticIncident.h"

namespace vantoro::shell {

// What the delegate's diagnostics ask of the capture controller: its
// numeric trail, a row noted under the present generation, the pipeline
// counters, and the hook its failure reports go to. Main thread only.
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
};

// The trail alone, for a delegate without a capture controller: no
// generations, no counters, and no failure reports to hand over.
class TrailDiagnostics final : public CaptureDiagnostics {
public:
    NumericDiagnosticTrail& trail() override { return trail_; }
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override {
        trail_.note(0, stage, duration, arg0, arg1);
    }
    std::map<std::string, int64_t> pipelineCounters() const override { return {}; }
    void setReportHandler(ReportHandler) override {}
    void recordSelfRepair(int64_t, bool) override {}

private:
    NumericDiagnosticTrail trail_;
};

}  // namespace vantoro::shell
