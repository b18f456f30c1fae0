#pragma once

#include <memory>

#include "native/App/shell/session/CaptureDiagnostics.h"

namespace vantoro {
class CaptureController;
}

namespace vantoro::shell {

// The capture controller's trail, counters, report hook and local diagnostics.
class ControllerCaptureDiagnostics final : public CaptureDiagnostics {
public:
    explicit ControllerCaptureDiagnostics(std::shared_ptr<CaptureController> controller);

    NumericDiagnosticTrail& trail() override;
    void noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) override;
    std::map<std::string, int64_t> pipelineCounters() const override;
    void setReportHandler(ReportHandler handler) override;
    void recordSelfRepair(int64_t archived, bool displayRestored) override;
    void recordIdleSleepFailure(const std::exception_ptr& error) override;
    void enableLocalDiagnostics(bool on) override;
    void discardDetailedDiagnostics() override;
    bool holdsRetainedEvidence() const override;
    bool holdsCleanupDiagnostic() const override;
    std::string exportLocalDiagnostics() const override;

private:
    std::shared_ptr<CaptureController> controller_;
};

}  // namespace vantoro::shell
