#include "native/App/shell/session/ControllerCaptureDiagnostics.h"

#include "native/App/capture/CaptureController.h"

namespace vantoro::shell {

ControllerCaptureDiagnostics::ControllerCaptureDiagnostics(std::shared_ptr<CaptureController> controller)
    : controller_(std::move(controller)) {}

NumericDiagnosticTrail& ControllerCaptureDiagnostics::trail() { return controller_->numericTrail(); }

void ControllerCaptureDiagnostics::noteDiagnosticEvent(int64_t stage, int64_t duration, int64_t arg0, int64_t arg1) {
    controller_->noteDiagnosticEvent(stage, duration, arg0, arg1);
}

std::map<std::string, int64_t> ControllerCaptureDiagnostics::pipelineCounters() const {
    return controller_->pipelineEvidence().values();
}

void ControllerCaptureDiagnostics::setReportHandler(ReportHandler handler) {
    controller_->remoteDiagnosticIncident = std::move(handler);
}

void ControllerCaptureDiagnostics::recordSelfRepair(int64_t archived, bool displayRestored) {
    controller_->recordSelfRepair(archived, displayRestored);
}

void ControllerCaptureDiagnostics::recordIdleSleepFailure(const std::exception_ptr& error) {
    controller_->recordAdmissionFailure(error, CaptureController::AdmissionGate::idleSleep);
}

void ControllerCaptureDiagnostics::enableLocalDiagnostics(bool on) { controller_->enableLocalDiagnostics(on); }

void ControllerCaptureDiagnostics::discardDetailedDiagnostics() { controller_->discardDetailedDiagnostics(); }

bool ControllerCaptureDiagnostics::holdsRetainedEvidence() const {
    return controller_->cleanupDiagnostic() || controller_->diagnostics().holdsRetainedRecords() ||
           controller_->startEvidence().primaryFailure();
}

bool ControllerCaptureDiagnostics::holdsCleanupDiagnostic() const { return controller_->cleanupDiagnostic().has_value(); }

std::string ControllerCaptureDiagnostics::exportLocalDiagnostics() const { return controller_->exportLocalDiagnostics(); }

}  // namespace vantoro::shell
