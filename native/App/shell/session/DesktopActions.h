#pragma once

#include <QCoro/QCoroTask>

#include "native/App/shell/session/NativeDesktops.h"

namespace vantoro::shell {

class DesktopActionsHost;
class MainWindow;

// The "Native desktops" card's two actions, the restore of arranged windows
// and the review of a pending desktop creation, one at a time: it owns
// whether one runs, from its press until its feedback is shown. Main thread
// only.
class DesktopActions {
public:
    // Each action's outcome is the card's line in `window`.
    DesktopActions(DesktopActionsHost& host, NativeDesktops& desktops, MainWindow& window)
        : host_(host), desktops_(desktops), window_(window) {}
    DesktopActions(const DesktopActions&) = delete;
    DesktopActions& operator=(const DesktopActions&) = delete;

    // "Restore arranged windows", unless an action runs.
    void restore();
    // "End pending desktop creation…", when `reviewAvailable`.
    void reviewCreation();
    // A restore or creation review runs; neither starts again meanwhile.
    bool arranging() const { return arranging_; }
    // No action runs and the host allows a creation review.
    bool reviewAvailable() const;

private:
    QCoro::Task<void> runRestore();
    QCoro::Task<void> runCreateReview(NativeDesktops::StillValid stillValid);
    void finish();

    DesktopActionsHost& host_;
    NativeDesktops& desktops_;
    MainWindow& window_;
    bool arranging_ = false;
};

}  // namespace vantoro::shell
