#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <QCoro/QCoroTask>

namespace vantoro::platform {

// How an application is opened.
struct OpenConfiguration {
    // Bring the app to the front; off leaves the frontmost app where it is.
    bool activates = true;
};

// A refused open, with the system's error code.
class WorkspaceError : public std::runtime_error {
public:
    WorkspaceError(int64_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int64_t code() const { return code_; }

private:
    int64_t code_;
};

// The shared workspace, answered by the simulated Mac.
namespace Workspace {

// "workspaceOpenApplication": opens the application bundle at `path` and
// resumes when the system answers, after the time the machine says the
// operation takes. Opening "/System/Applications/Mission Control.app" toggles
// the Mission Control overview (see docs/platform.md). A "fail" rule, or a
// path the machine has no application at, throws WorkspaceError (the rule's
// integer value as the code); a "return" rule answers success and nothing
// happens.
QCoro::Task<void> openApplication(std::string path, OpenConfiguration configuration);

// Whether an application bundle is at `path`: the simulated Mac has Mission
// Control's only.
bool applicationExists(const std::string& path);

// "workspaceOpenURL": opens `address` as the shared workspace opens a URL and
// answers whether something opened it. A System Settings address
// ("x-apple.systempreferences:…") that names a privacy list opens the
// simulated Mac's settings pane at that list (see docs/platform.md); any other
// such address opens nothing. Other addresses go to the desktop's handler of
// their scheme. A process without a graphical application opens nothing. A
// "fail" rule answers false, a "return" rule its Boolean; neither opens anything.
bool openURL(const std::string& address);

// "voiceOverEnabled": whether VoiceOver is on (false under a "fail" rule).
bool isVoiceOverEnabled();

}  // namespace Workspace
}  // namespace vantoro::platform
