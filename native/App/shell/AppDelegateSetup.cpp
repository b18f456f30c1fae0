#include <QCoreApplication>
#include <QProcess>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/pairing/AccountStore.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/SignedRequest.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/Workspace.h"
#include "platform/screencapture/ScreenCaptureAccess.h"

namespace vantoro::shell {
namespace {

constexpr const char* kPermissionsMissingText = "Turn on both permissions. Your phone can connect after that.";
constexpr const char* kAccountRemovalFailedText =
    "Could not remove the Google sign-in from Keychain, so it is still saved on this Mac. Try again.";

// The owner's remembered Start choice for the saved pairing; none without one.
std::optional<bool> rememberedChoice(const std::optional<HostConfiguration>& pairing) {
    if (!pairing) return std::nullopt;
    return AccessIntentPreference::remembered(*pairing, platform::UserDefaults::standard());
}

}  // namespace

bool AppDelegate::advanceSetupAccess(bool permissionsGranted) {
    if (!mainWindow_.hasCards()) return false;
    SetupAccessPolicy& policy = state_.setupAccess;
    if (!policy.previousPermissionsGranted) policy.inProgress = !permissionsGranted || !state_.config;
    const std::optional<bool> remembered = rememberedChoice(state_.config);
    const bool startWanted = permissionsGranted && !state_.enabled && !policy.explicitlyStopped && remembered != false &&
                             (policy.firstInstall || (policy.inProgress && policy.previousPermissionsGranted == false));
    policy.previousPermissionsGranted = permissionsGranted;
    policy.firstInstall = false;
    if (state_.identityUnreadable() || pairing_.running() || updates_->installing() || requiredUpdate() || state_.terminating ||
        accountMismatch()) {
        return false;
    }
    if (startWanted) {
        policy.accessApproved = true;
        if (state_.config) {
            policy.inProgress = false;
            enable();
            return true;
        }
    }
    if (state_.pairNewMode) return false;
    const bool nothingApproved = !state_.config || state_.config->approvedBrowserNames().empty();
    if (permissionsGranted && (state_.enabled || policy.accessApproved) &&
        ((policy.inProgress && nothingApproved) || policy.newInstallPairing) && !policy.pairingOffered &&
        !policy.pairingDismissed && !policy.explicitlyStopped && remembered != false && session_.activeSession().empty()) {
        policy.pairingOffered = true;
        pairNewDevice();
        return true;
    }
    return false;
}

// A refused quit's notice and a held cleanup's notice ask for local review,
// and the self-repair's says why the application is about to go; they
// outrank the setup steps until something else takes the line.
bool AppDelegate::statusHoldsNotice() const {
    const auto shown = mainWindow_.statusText().toStdString();
    return shown == refusedQuitText || shown == repairingText ||
           (!session_.heldCleanupNotice().empty() && shown == session_.heldCleanupNotice());
}

// The status line follows the setup steps only while access is off and no
// pairing runs; in every other state it keeps what its owner wrote.
void AppDelegate::refreshSetupStatus(const Permissions& granted, bool connectWanted) {
    if (state_.enabled || pairing_.running() || statusHoldsNotice()) return;
    const char* text = nullptr;
    if (!(granted.screen && granted.control)) {
        text = kPermissionsMissingText;
    } else if (state_.unreadIdentity == IdentityStore::SavedPairing::keychainUnreachable) {
        text =
            "Vantoro cannot reach the keychain (the desktop's Secret Service) that keeps its pairing. Start the "
            "keyring; Vantoro checks again every 5 seconds.";
    } else if (state_.identityUnreadable()) {
        text = "Vantoro could not read its saved pairing. Quit and reopen Vantoro; your pairing is kept.";
    } else if (connectWanted && !state_.config) {
        text = "Connect the phone, tablet or computer you will control this Mac from.";
    } else if (connectWanted) {
        text = "Connect another phone, tablet or computer with the same Google account.";
    } else if (state_.setupAccess.pairingDismissed && !state_.config) {
        text = "Choose Pair new device when you're ready to connect.";
    } else if (mainWindow_.statusText() == kPermissionsMissingText) {
        text = "Permissions are on. Choose Start to allow remote access.";
    }
    if (text) setStatus(text);
}

MainWindowState::Account AppDelegate::accountState() const {
    MainWindowState::Account account{.email = state_.account->Email};
    if (accountMismatch()) account.mismatchedOwnerEmail = *state_.config->OwnerEmail;
    return account;
}

void AppDelegate::pairNewDevice() {
    if (pairing_.running()) return;
    state_.setupAccess.pairingDismissed = false;
    if (state_.enabled) {
        if (!session_.activeSession().empty()) {
            setStatus("Disconnect " + browserLabel() + " before pairing a new device.");
            refreshUI();
            return;
        }
        pairing_.resumeAccessAfterward();
        stopAccessForLocalTransition();
    }
    state_.pairNewMode = true;
    refreshUI();
}

void AppDelegate::cancelPairNewDevice() {
    state_.setupAccess.pairingDismissed = !state_.config;
    state_.pairNewMode = false;
    pairing_.cancelConnect();
    refreshUI();
    if (!state_.pairNewMode && pairing_.takeAccessResume()) enable();
}

void AppDelegate::openScreenRecordingSettings() {
    if (platform::ScreenCaptureAccess::preflight()) {
        refreshUI();
        return;
    }
    // The system asks once per run; later presses only open the settings.
    permissionCache_.askForScreenOnce();
    platform::Workspace::openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
    refreshUI();
}

void AppDelegate::openAccessibilitySettings() {
    if (platform::Accessibility::isProcessTrusted()) {
        refreshUI();
        return;
    }
    platform::Accessibility::isProcessTrustedWithPrompt();
    platform::Workspace::openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
}

// A permission granted while the application runs may take effect only in a
// new process: a shell starts one a second after this one has begun to quit.
void AppDelegate::reopenApp() {
    QProcess::startDetached("/bin/sh", {"-c", "sleep 1; exec \"$0\"", QCoreApplication::applicationFilePath()});
    application_.terminate();
}

void AppDelegate::logOut() {
    if (pairing_.running()) return;
    const Alert question{"Log out of Vantoro on this Mac?",
                         "Remote access stops. This Mac forgets its approved devices and its Google account, and setup "
                         "starts again from the first step.",
                         {"Log out", "Cancel"}};
    if (!confirm(question)) return;
    stop();
    if (resetLocalSetup()) setStatus("Logged out. Allow access, then connect your phone.");
    refreshUI();
}

// An item whose deletion failed would come back at the next launch, so the
// reset stops there and says so: a pairing that stays is not forgotten on the
// website either. The binding goes first, so that a failure leaves at most a
// pairing without its binding, never the reverse, and its sentence is not
// replaced by the connect card's.
bool AppDelegate::resetLocalSetup() {
    const std::optional<HostConfiguration> previous = state_.config;
    if (AccountStore::remove() == KeychainRemoval::failed) {
        setStatus(kAccountRemovalFailedText);
        return false;
    }
    state_.account.reset();
    if (IdentityStore::remove() == KeychainRemoval::failed) {
        setStatus(pairingRemovalFailedText);
        return false;
    }
    pairing_.cancelConnect();
    state_.pairNewMode = false;
    pairing_.keepAccessOff();
    state_.config.reset();
    if (previous) ShellTask::start([forgotten = *previous] { return SignedRequest::notify(forgotten, "/api/device/forget"); });
    return true;
}

}  // namespace vantoro::shell
