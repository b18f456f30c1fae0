#include <qcoro/qcorosignal.h>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "native/App/shell/base/ShellTask.h"
#include "native/App/shell/session/DesktopActions.h"
#include "native/App/shell/session/DesktopActionsHost.h"
#include "native/App/shell/window/MainWindow.h"
#include "native/App/shell/window/MessageBoxText.h"

namespace vantoro::shell {
namespace {

constexpr const char* kQuestion =
    "Keep every current desktop and window and end this old attempt? This does not confirm that Vantoro created a "
    "desktop, acquire ownership, move or restore windows, remove desktops, or retry anything. Later fullscreen and "
    "window changes stay as they are.";

std::string failureText(const std::exception& error) { return error.what(); }

std::string reviewStopped(const std::exception& error) {
    return "Desktop review stopped: " + failureText(error) + " Nothing was replayed.";
}

// What the owner is shown of the desktops as they are now.
std::string observationSummary(const LocalCreateAbandonment& result) {
    if (!result.observation) return "A stable current observation was unavailable. The old creation outcome remains unknown.";
    return "Latest observation: " + std::to_string(result.observation->spaces.size()) + " desktops and " +
           std::to_string(result.observation->windows.size()) + " surfaces. " +
           std::to_string(result.removedHistoricalSpaces.size()) + " earlier desktops are no longer present; " +
           std::to_string(result.changedHistoricalWindows.size()) + " earlier windows changed desktop or are unverified.";
}

}  // namespace

bool DesktopActions::reviewAvailable() const { return !arranging_ && host_.desktopReviewAllowed(); }

void DesktopActions::restore() {
    if (arranging_) return;
    arranging_ = true;
    host_.refreshWindow();
    ShellTask::start([this] { return runRestore(); });
}

QCoro::Task<void> DesktopActions::runRestore() {
    try {
        co_await desktops_.restoreNativeDesktops(NativeDesktops::Recovery::includingEarlierRuns, [] { return true; });
        window_.showDesktopFeedback(QString::fromStdString(desktops_.nativeSpacesStatus()));
    } catch (const std::exception& error) {
        window_.showDesktopFeedback(
            QString::fromStdString("Some desktop effects need local review. Nothing was replayed: " + failureText(error)));
    }
    finish();
}

void DesktopActions::reviewCreation() {
    if (!reviewAvailable()) return;
    arranging_ = true;
    host_.refreshWindow();
    ShellTask::start([this, stillValid = host_.accessStaysOff()] { return runCreateReview(stillValid); });
}

QCoro::Task<void> DesktopActions::runCreateReview(NativeDesktops::StillValid stillValid) {
    std::optional<NativeCreateReview::Preview> preview;
    try {
        preview = co_await desktops_.previewNativeCreateReview(stillValid);
    } catch (const std::exception& error) {
        window_.showDesktopFeedback(QString::fromStdString(reviewStopped(error)));
    }
    if (preview) {
        QPointer<QMessageBox> alert = new QMessageBox(host_.sheetParent());
        alert->setObjectName("createReview");
        alert->setWindowModality(Qt::ApplicationModal);
        setAlertTexts(*alert, "Review desktop creation",
                      QString::fromStdString(observationSummary(preview->result) + "\n\n" + kQuestion));
        QPushButton* keep = alert->addButton("Keep current state and end attempt", QMessageBox::AcceptRole);
        alert->addButton("Cancel", QMessageBox::RejectRole);
        alert->setDefaultButton(keep);
        // Application-modal: open() would make it a sheet of the window.
        alert->show();
        co_await qCoro(alert.data(), &QMessageBox::finished);
        const bool confirmed = alert && alert->clickedButton() == keep;
        if (alert) alert->deleteLater();
        if (confirmed) {
            try {
                co_await desktops_.acknowledgeNativeCreateReview(*preview, stillValid);
                window_.showDesktopFeedback(QString::fromStdString(desktops_.nativeSpacesStatus()));
            } catch (const std::exception& error) {
                window_.showDesktopFeedback(QString::fromStdString(reviewStopped(error)));
            }
        }
    }
    finish();
}

void DesktopActions::finish() {
    arranging_ = false;
    host_.refreshWindow();
}

}  // namespace vantoro::shell
