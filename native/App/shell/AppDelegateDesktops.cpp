#include <qcoro/qcorosignal.h>
#include <QMessageBox>
#include <QPointer>

#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/MessageBoxText.h"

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

void AppDelegate::restoreNativeSpaces() {
    if (state_.arrangingDesktops) return;
    state_.arrangingDesktops = true;
    refreshUI();
    ShellTask::start([this]() -> QCoro::Task<void> {
        try {
            co_await services_.nativeDesktops->restoreNativeDesktops(NativeDesktops::Recovery::includingEarlierRuns,
                                                                     [] { return true; });
            mainWindow_.showDesktopFeedback(QString::fromStdString(services_.nativeDesktops->nativeSpacesStatus()));
        } catch (const std::exception& error) {
            mainWindow_.showDesktopFeedback(
                QString::fromStdString("Some desktop effects need local review. Nothing was replayed: " + failureText(error)));
        }
        state_.arrangingDesktops = false;
        refreshUI();
    });
}

void AppDelegate::reviewNativeDesktopCreation() {
    if (state_.enabled || state_.phase != "off" || state_.arrangingDesktops || pairing_.running() || updates_->installing() ||
        state_.terminating) {
        return;
    }
    state_.arrangingDesktops = true;
    refreshUI();
    ShellTask::start([this, operation = session_.operation(), lifecycle = session_.lifecycle()] {
        return runCreateReview(operation, lifecycle);
    });
}

QCoro::Task<void> AppDelegate::runCreateReview(int64_t operation, int64_t lifecycle) {
    const auto stillValid = [this, operation, lifecycle] {
        return !state_.enabled && state_.phase == "off" && session_.operation() == operation &&
               session_.lifecycle() == lifecycle && !state_.terminating;
    };
    NativeDesktops& desktops = *services_.nativeDesktops;
    std::optional<NativeCreateReview::Preview> preview;
    try {
        preview = co_await desktops.previewNativeCreateReview(stillValid);
    } catch (const std::exception& error) {
        mainWindow_.showDesktopFeedback(QString::fromStdString(reviewStopped(error)));
    }
    if (preview) {
        QPointer<QMessageBox> alert = new QMessageBox(mainWindow_.window());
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
                co_await desktops.acknowledgeNativeCreateReview(*preview, stillValid);
                mainWindow_.showDesktopFeedback(QString::fromStdString(desktops.nativeSpacesStatus()));
            } catch (const std::exception& error) {
                mainWindow_.showDesktopFeedback(QString::fromStdString(reviewStopped(error)));
            }
        }
    }
    state_.arrangingDesktops = false;
    refreshUI();
}

}  // namespace vantoro::shell
