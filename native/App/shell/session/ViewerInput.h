#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "native/App/access/RemoteDisplayWake.h"
#include "native/App/access/ScreenLockEvidence.h"
#include "native/App/canvas/PhysicalFitRestore.h"
#include "native/App/shell/session/SessionParts.h"
#include "native/App/shell/session/ViewerInputHost.h"

namespace vantoro::shell {

// The viewer's input to the active session: which inputs pass while a
// source transition is pending, the diagnostics of each, the committed text
// and clipboard with their answer, the resizes that restart the capture and
// the desktop steps that replace the capture task. It keeps no state of its
// own; what it changes belongs to the session parts it is handed.
// Main thread only.
class ViewerInput {
public:
    ViewerInput(ViewerInputHost& host, SessionParts parts, PhysicalFitRestore& fitRestore, RemoteDisplayWake& wake,
                ScreenLockEvidence& lockEvidence)
        : host_(host), parts_(parts), fitRestore_(fitRestore), wake_(wake), lockEvidence_(lockEvidence) {}

    // An "input" event of the active session whose "input" member is an object.
    void handle(const nlohmann::json& event);

private:
    void noteButton(const nlohmann::json& input, bool accepted, double deadline);
    void noteInputDelay(double received);
    void commitInput(const std::string& type, const std::string& operationId, const std::string& text, double deadline);
    void inputByType(const nlohmann::json& input, const std::string& type, double deadline);
    void resize(const nlohmann::json& input, double deadline);
    void startDesktopStep(const nlohmann::json& input, double deadline);
    void sendWindowCycleResult(const std::string& session, const std::string& request, const std::string& status);

    ViewerInputHost& host_;
    SessionParts parts_;
    PhysicalFitRestore& fitRestore_;
    RemoteDisplayWake& wake_;
    ScreenLockEvidence& lockEvidence_;
};

}  // namespace vantoro::shell
