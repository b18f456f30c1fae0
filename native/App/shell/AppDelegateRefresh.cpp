#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>

#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/mac/Accessibility.h"
#include "platform/screencapture/ScreenCaptureAccess.h"

namespace vantoro::shell {
namespace {

constexpr const char* kUnnamedBrowser = "Previously approved browser (name not recorded)";
constexpr const char* kPermissionsAskedText =
    "Allow Screen & System Audio Recording and Accessibility in System Settings, then choose Start. macOS may require "
    "reopening this app.";

}  // namespace

void AppDelegate::refreshUI() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    observeConnectionPhaseDiagnostics();
    mainWindow_.refreshTools(toolsState());
    const Permissions granted = permissionState(PermissionRead::cached);
    // The setup policy may turn access on or open pairing; either refreshes the window itself.
    if (advanceSetupAccess(granted.screen && granted.control)) return;
    mainWindow_.refresh(windowState(granted));
    refreshStatusMenu();
    refreshSteps();
}

MainWindowState::Tools AppDelegate::toolsState() const {
    return {.arrangingDesktops = desktops_->arranging(),
            .desktopCreationAllowed = desktops_->reviewAvailable(),
            .diagnosticSaveAvailable = diagnosticSave_->available()};
}

MainWindowState AppDelegate::windowState(const Permissions& granted) {
    MainWindowState window{
        .screen = granted.screen,
        .control = granted.control,
        .accessOn = state_.enabled,
        .phase = state_.phase,
        .keychainUnreachable = state_.unreadIdentity == IdentityStore::SavedPairing::keychainUnreachable,
        .identityUnreadable = state_.identityUnreadable(),
        .pairNewMode = state_.pairNewMode,
        .accountMismatch = accountMismatch(),
        .pairingRunning = pairing_.running(),
        .updateInstalling = updates_->installing(),
        .updateRequired = requiredUpdate(),
        .stopLeftBehind = captureDiagnostics().holdsCleanupDiagnostic() || session_.idleSleep().assertion().has_value(),
        .approvedRows = approvedRowList()};
    if (state_.config) window.pairing = MainWindowState::Pairing{state_.config->Endpoint, state_.config->OwnerEmail};
    return window;
}

void AppDelegate::refreshStatusMenu() {
    statusMenu_.refresh(
        {.accessOn = state_.enabled, .heading = mainWindow_.headingText(), .startable = mainWindow_.startOffered()});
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

void AppDelegate::openViewer() { openWebsite(mainWindow_.websiteText()); }

void AppDelegate::openPairingWebsite() { openWebsite(mainWindow_.pairingWebsiteText()); }

void AppDelegate::openWebsite(const QString& text) {
    QUrl website;
    try {
        website = endpointURL(text.toStdString());
    } catch (const std::exception& error) {
        mainWindow_.showPairingFeedback(QString::fromUtf8(error.what()));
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
// connect task and the account lines, all derived from the state. The window
// draws in parts so that the status line, the Local Network step, the connect
// task and the account lines keep their place among them.
void AppDelegate::refreshSteps() {
    if (!mainWindow_.hasCards()) return;
    const Permissions granted = permissionState(PermissionRead::cached);
    const MainWindowState::Steps steps = stepsState(granted);
    mainWindow_.refreshPermissionSteps(steps);
    refreshSetupStatus(granted, steps.connectWanted);
    mainWindow_.refreshSetupCards(steps);
    if (steps.setupDone) localNetwork_->prepare();
    mainWindow_.refreshAdvancedSteps(steps);
    if (steps.connectWanted && !pairing_.connectTask()) {
        pairing_.runConnect();
    } else if (!steps.connectWanted && !pairing_.running()) {
        pairing_.cancelConnect();
    }
    if (steps.later && state_.account) mainWindow_.refreshAccountLines(accountState());
}

MainWindowState::Steps AppDelegate::stepsState(const Permissions& granted) const {
    const bool both = granted.screen && granted.control;
    return {.screen = granted.screen,
            .control = granted.control,
            .screenRequested = permissionCache_.screenRequested(),
            .signedIn = state_.config || state_.account,
            .connectWanted = both && !state_.identityUnreadable() &&
                             ((!state_.config && !state_.setupAccess.pairingDismissed) || state_.pairNewMode),
            .later = both && (state_.config || state_.setupAccess.pairingDismissed) && !state_.pairNewMode,
            .pairNewMode = state_.pairNewMode,
            .localNetworkRefused = localNetwork_->probe().refused(),
            .setupDone = setupStepsDone(granted),
            .pairingRunning = pairing_.running()};
}

QDialog* AppDelegate::attachedSheet() const { return mainWindow_.attachedSheet(); }

}  // namespace vantoro::shell
