#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>

#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/VantoroDesign.h"
#include "platform/mac/Accessibility.h"
#include "platform/screencapture/ScreenCaptureAccess.h"

namespace vantoro::shell {
namespace {

constexpr const char* kUnnamedBrowser = "Previously approved browser (name not recorded)";
constexpr const char* kPermissionsAskedText =
    "Allow Screen & System Audio Recording and Accessibility in System Settings, then choose Start. macOS may require "
    "reopening this app.";

const char* allowed(bool granted) { return granted ? "Allowed" : "Needed"; }

template <typename Control>
void setEnabled(const QPointer<Control>& control, bool enabled) {
    if (control) control->setEnabled(enabled);
}

void setShown(QWidget* view, bool shown) {
    if (view && view->isHidden() == shown) view->setVisible(shown);
}

}  // namespace

void AppDelegate::refreshUI() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    observeConnectionPhaseDiagnostics();
    refreshDesktopControls();
    refreshDiagnosticSave();
    const Permissions granted = permissionState(PermissionRead::cached);
    // The setup policy may turn access on or open pairing; either refreshes the window itself.
    if (advanceSetupAccess(granted.screen && granted.control)) return;
    mainWindow_.controls().permissionStatus->setText(
        QString("Screen recording: %1    Keyboard & mouse: %2").arg(allowed(granted.screen), allowed(granted.control)));
    mainWindow_.refresh(windowState(granted));
    refreshAccessButtons();
    refreshStatusMenu();
    refreshSteps();
}

void AppDelegate::refreshDesktopControls() {
    setEnabled(mainWindow_.controls().restoreDesktopsButton, !state_.arrangingDesktops);
    setEnabled(mainWindow_.controls().reviewDesktopCreationButton, !state_.enabled && state_.phase == "off" &&
                                                                       !state_.arrangingDesktops && !pairing_.running() &&
                                                                       !updates_->installing() && !state_.terminating);
}

void AppDelegate::refreshDiagnosticSave() {
    setEnabled(mainWindow_.controls().diagnosticSaveButton, diagnosticSave_->available());
}

MainWindowState AppDelegate::windowState(const Permissions& granted) const {
    MainWindowState window{.accessOn = state_.enabled,
                           .phase = state_.phase,
                           .permitted = granted.screen && granted.control,
                           .keychainUnreachable = state_.unreadIdentity == IdentityStore::SavedPairing::keychainUnreachable,
                           .identityUnreadable = state_.identityUnreadable(),
                           .pairNewMode = state_.pairNewMode,
                           .accountMismatch = accountMismatch(),
                           .approvedRows = approvedRowList()};
    if (state_.config) window.pairing = MainWindowState::Pairing{state_.config->Endpoint, state_.config->OwnerEmail};
    return window;
}

void AppDelegate::refreshAccessButtons() {
    const bool unavailable = state_.phase == "unavailable";
    const bool update = requiredUpdate();
    if (auto& enable = mainWindow_.controls().enableButton) {
        enable->setEnabled(state_.config && !pairing_.running() && !updates_->installing() && !update &&
                           (state_.enabled ? unavailable : !accountMismatch()));
        enable->setText(update            ? "Update required"
                        : !state_.enabled ? "Start"
                        : unavailable     ? "Retry connection"
                                          : "Access enabled");
    }
    // Stop also retries what an earlier Stop left behind: a held cleanup or the idle-sleep hold.
    setEnabled(mainWindow_.controls().stopButton,
               state_.enabled || captureDiagnostics().holdsCleanupDiagnostic() || accessIdleSleep_.assertion().has_value());
    setEnabled(mainWindow_.controls().pairButton, !pairing_.running());
    setEnabled(mainWindow_.controls().forgetButton, state_.config && !pairing_.running());
    for (QLineEdit* field : {mainWindow_.controls().code.get(), mainWindow_.controls().pairingWebsite.get()}) {
        if (field->isEnabled() == pairing_.running()) field->setEnabled(!pairing_.running());
    }
}

void AppDelegate::refreshStatusMenu() {
    statusMenu_.refresh({.accessOn = state_.enabled,
                         .heading = mainWindow_.heading().text(),
                         .startable = !mainWindow_.controls().enableButton || mainWindow_.controls().enableButton->isEnabled()});
}

AppDelegate::Permissions AppDelegate::permissionState(PermissionRead read) {
    const bool watched = mainWindow_.visible() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    return permissionCache_.read(read, watched ? PermissionCache::Watch::watched : PermissionCache::Watch::unwatched);
}

std::string AppDelegate::browserLabel() const {
    if (state_.config && state_.config->ExtraBrowsers && !state_.config->ExtraBrowsers->empty()) {
        return "your approved device";
    }
    return primaryBrowserLabel();
}

std::string AppDelegate::primaryBrowserLabel() const {
    if (state_.config && state_.config->BrowserName && !state_.config->BrowserName->empty()) {
        return *state_.config->BrowserName;
    }
    return kUnnamedBrowser;
}

void AppDelegate::show() { mainWindow_.show(); }

void AppDelegate::showStatusMenu() { statusMenu_.showMenu(); }

void AppDelegate::openViewer() { openWebsite(mainWindow_.endpoint().text()); }

void AppDelegate::openPairingWebsite() { openWebsite(mainWindow_.controls().pairingWebsite->text()); }

void AppDelegate::openWebsite(const QString& text) {
    QUrl website;
    try {
        website = endpointURL(text.toStdString());
    } catch (const std::exception& error) {
        mainWindow_.pairFeedback().setText(QString::fromUtf8(error.what()));
        return;
    }
    QDesktopServices::openUrl(website);
}

void AppDelegate::permissions() {
    if (!platform::ScreenCaptureAccess::preflight()) platform::ScreenCaptureAccess::request();
    platform::Accessibility::isProcessTrustedWithPrompt();
    setStatus(kPermissionsAskedText);
    refreshUI();
}

void AppDelegate::toggleAdvanced() {
    mainWindow_.toggleAdvanced();
    refreshUI();
}

bool AppDelegate::setupStepsDone(const Permissions& granted) const {
    return granted.screen && granted.control && state_.config && !state_.pairNewMode;
}

// The cards, their lines and buttons, the step texts of the status line, the
// connect task and the account lines, all derived from the state.
void AppDelegate::refreshSteps() {
    if (!mainWindow_.controls().cardStack) return;
    const Permissions granted = permissionState(PermissionRead::cached);
    const bool both = granted.screen && granted.control;
    const auto permissionLine = [](QLabel& line, bool on, const char* name) {
        line.setText(QString::fromUtf8(on ? "✓  " : "○  ") + name + (on ? " · On" : " · Off"));
        VantoroDesign::setTextColour(line, on ? VantoroDesign::systemGreen() : VantoroDesign::muted());
    };
    permissionLine(*mainWindow_.controls().screenPermission, granted.screen, "Screen & System Audio Recording");
    permissionLine(*mainWindow_.controls().controlPermission, granted.control, "Accessibility (keyboard and mouse)");
    if (mainWindow_.controls().screenButton) {
        mainWindow_.controls().screenButton->setEnabled(!granted.screen);
        mainWindow_.controls().screenButton->setText(granted.screen ? "Screen Recording allowed"
                                                                    : "Open Screen Recording settings");
    }
    if (mainWindow_.controls().controlButton) {
        mainWindow_.controls().controlButton->setEnabled(!granted.control);
        mainWindow_.controls().controlButton->setText(granted.control ? "Accessibility allowed" : "Open Accessibility settings");
    }
    setShown(mainWindow_.controls().reopenButton, !granted.screen && permissionCache_.screenRequested());
    setShown(mainWindow_.controls().logOutButton, state_.config || state_.account);
    const bool connectWanted =
        both && !state_.identityUnreadable() && ((!state_.config && !state_.setupAccess.pairingDismissed) || state_.pairNewMode);
    const bool later = both && (state_.config || state_.setupAccess.pairingDismissed) && !state_.pairNewMode;
    setShown(mainWindow_.controls().permissionCard, !both);
    refreshSetupStatus(granted, connectWanted);
    setShown(mainWindow_.controls().connectCard, connectWanted);
    setShown(mainWindow_.controls().connectCancelButton, state_.pairNewMode);
    setShown(mainWindow_.controls().connectQR.get(), mainWindow_.controls().connectQR->hasImage());
    setShown(mainWindow_.controls().setupCard, false);
    for (const auto& card : mainWindow_.controls().laterCards) setShown(card, later);
    if (setupStepsDone(granted)) {
        setShown(mainWindow_.controls().localNetworkCard, localNetwork_->probe().refused());
        localNetwork_->prepare();
    } else {
        setShown(mainWindow_.controls().localNetworkCard, false);
    }
    for (const auto& card : mainWindow_.controls().advancedCards) setShown(card, later && mainWindow_.showsAdvanced());
    if (mainWindow_.controls().advancedButton) {
        mainWindow_.controls().advancedButton->setText(mainWindow_.showsAdvanced() ? "Hide advanced settings"
                                                                                   : "Show advanced settings");
    }
    setEnabled(mainWindow_.controls().pairNewButton, !pairing_.running());
    if (connectWanted && !pairing_.connectTask()) {
        runConnect();
    } else if (!connectWanted && !pairing_.running()) {
        pairing_.cancelConnect();
    }
    refreshAccountLines(later);
}

QDialog* AppDelegate::attachedSheet() const { return mainWindow_.attachedSheet(); }

}  // namespace vantoro::shell
