#pragma once

#include <memory>

#include "native/App/shell/base/SelfRepairHost.h"
#include "native/App/shell/session/AccessSwitch.h"
#include "native/App/shell/session/AudioRestoration.h"
#include "native/App/shell/session/CaptureDiagnostics.h"
#include "native/App/shell/session/CaptureStop.h"
#include "native/App/shell/session/NativeDesktops.h"
#include "native/App/shell/session/SessionCapture.h"
#include "native/App/shell/window/AlertPresenter.h"
#include "native/App/shell/window/BrowserOpener.h"
#include "native/App/shell/window/SavePanelPresenter.h"

namespace vantoro::shell {

class QuitSignal;

// The components the delegate reaches through their interfaces: the
// application passes the real ones (stand-ins where a component is not part
// of this build yet), tests pass their own.
struct ShellServices {
    std::shared_ptr<CaptureStop> capture;
    std::shared_ptr<AudioRestoration> localAudio;
    // Absent: the delegate's own session control turns access on and off.
    std::shared_ptr<AccessSwitch> access;
    // The process's quit event; absent where no signal is to be taken over.
    QuitSignal* quitSignal = nullptr;
    std::shared_ptr<SessionCapture> sessionCapture;
    // The window's native desktop actions; absent: those of a capture
    // controller of the delegate's own.
    std::shared_ptr<NativeDesktops> nativeDesktops;
    // The confirmations of pairing, removal and log out; absent: message boxes.
    std::shared_ptr<AlertPresenter> alerts;
    // The capture's numeric trail, counters and report hook; absent: a trail of the delegate's own.
    std::shared_ptr<CaptureDiagnostics> diagnostics;
    // The launch-time repair and the idle relaunch; absent: neither runs, so
    // a delegate inside another program never ends that program.
    std::shared_ptr<SelfRepairHost> selfRepair;
    // Where the update prompts open the download page; absent: the default browser.
    std::shared_ptr<BrowserOpener> browser;
    // Whether the launch, the 30-minute timer and activation check for
    // updates by themselves; tests leave them off and check when they choose.
    enum class UpdateChecks { onRequest, scheduled };
    UpdateChecks updateChecks = UpdateChecks::onRequest;
    // Where the owner chooses the saved diagnostics' destination; absent: a file dialog.
    std::shared_ptr<SavePanelPresenter> savePanel;

    // The application's own: one capture controller serves the capture stop
    // and the local audio restoration (its guard is the one a stop retires);
    // stand-ins where a component is not part of this build yet.
    static ShellServices forApplication(QuitSignal* quitSignal);
};

}  // namespace vantoro::shell
