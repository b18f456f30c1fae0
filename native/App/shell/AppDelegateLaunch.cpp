#include <chrono>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/pairing/AccountStore.h"
#include "native/App/pairing/DeviceEnvelope.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/WebsiteClient.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/QuitSignal.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/UserDefaults.h"
#include "platform/mac/Accessibility.h"
#include "platform/process/PipedProcess.h"
#include "platform/screencapture/ScreenCaptureAccess.h"
#include "platform/tasks/Clock.h"

namespace vantoro::shell {
namespace {

constexpr std::chrono::seconds kIdentityRetry{5};
constexpr std::chrono::seconds kRefreshInterval{2};

}  // namespace

void AppDelegate::connectTransport() {
    transport_.setEventHandler([this](const nlohmann::json& event) { handle(event); });
    events_->connect();
}

void AppDelegate::applicationDidFinishLaunching() {
    installQuitEvent();
    // A write to a helper pipe whose reader is gone must fail, not end the process.
    platform::PipedProcess::ignoreBrokenPipeSignal();
    // The repair's result waits for the diagnostics that report it.
    const std::optional<SelfRepair::Result> repaired = repairAtLaunch();
    connectTransport();
    noteAccessibilitySwitching();
    startScreenMonitors();
    buildMainMenu();
    loadSavedPairing();
    state_.account = AccountStore::load(true);
    noteFirstRun();
    checkInstallIdentity();
    mainWindow_.build();
    installDiagnostics();
    reportSelfRepair(repaired);
    startSelfRepairTimer();
    buildStatusItem();
    if (state_.config) mainWindow_.showStatus(pairingSavedText);
    refreshUI();
    showWindowAtLaunch();
    resumeAccessWhenChosen();
    updates_->startChecks(services_.updateChecks);
    startRefreshTimer();
    requestDeviceDetails();
}

void AppDelegate::installQuitEvent() {
    if (services_.quitSignal) services_.quitSignal->setHandler([this] { handleQuitEvent(); });
}

void AppDelegate::buildMainMenu() {
    if (const auto bundle = platform::BundleInfo::main()) {
        const QString icon = QString::fromStdString(bundle->resource("Vantoro.icns").string());
        if (QFile::exists(icon)) QApplication::setWindowIcon(QIcon(icon));
    }
    mainWindow_.buildMenuBar();
}

void AppDelegate::loadSavedPairing() {
    state_.config = IdentityStore::load(true);
    if (state_.config) {
        mainWindow_.showWebsite(QString::fromStdString(state_.config->Endpoint));
        state_.unreadIdentity = IdentityStore::SavedPairing::none;
        return;
    }
    state_.unreadIdentity = IdentityStore::savedPairing();
    if (state_.identityUnreadable()) retryUnreadableIdentity();
}

// A locked keychain, or one not yet started, keeps the saved pairing
// unreadable for a while: it is read again every 5 seconds until it can be,
// or is gone.
void AppDelegate::retryUnreadableIdentity() {
    pairing_.retryIdentity([this](platform::CancellationToken token) -> QCoro::Task<void> {
        while (state_.identityUnreadable()) {
            co_await platform::Clock::current().pause(kIdentityRetry, token);
            if (auto loaded = IdentityStore::load(false)) {
                state_.config = std::move(loaded);
                state_.unreadIdentity = IdentityStore::SavedPairing::none;
                mainWindow_.showWebsite(QString::fromStdString(state_.config->Endpoint));
                state_.account = AccountStore::load(false);
                // The launch could not set reporting up without the pairing; it completes here.
                setupRemoteDiagnostics();
                refreshUI();
                resumeAccessWhenChosen();
            } else if (const auto saved = IdentityStore::savedPairing(); saved != state_.unreadIdentity) {
                state_.unreadIdentity = saved;
                refreshUI();
            }
        }
    });
}

void AppDelegate::noteFirstRun() {
    const bool firstRun = !platform::UserDefaults::standard().stringForKey("vantoro.install-marker.v1").has_value();
    state_.setupAccess.firstInstall = firstRun;
    state_.setupAccess.newInstallPairing = firstRun;
}

// Reports of the capture and of remote buttons go to the delivery, which
// is set up before anything can produce one.
void AppDelegate::installDiagnostics() {
    // The checkbox already shows the preference; the capture follows it from launch.
    captureDiagnostics().enableLocalDiagnostics(mainWindow_.diagnosticsChosen());
    captureDiagnostics().setReportHandler([self = QPointer<AppDelegate>(this)](const RemoteDiagnosticIncident& report) {
        if (self) self->enqueueRemoteDiagnostic(report);
    });
    input_.buttonDiagnostic = [self = QPointer<AppDelegate>(this)](int64_t button, bool down, bool posted) {
        if (self) self->remoteDiagnostics_->noteButton(button, down, posted ? 8101 : 8102);
    };
    setupRemoteDiagnostics();
    // The window's default text speaks of reporting as on; the owner's choice outranks it.
    if (!DiagnosticPreference::enabled(platform::UserDefaults::standard()))
        mainWindow_.showDiagnosticFeedback(diagnosticsOffText);
}

void AppDelegate::buildStatusItem() {
    statusMenu_.buildItem(StatusItem::Actions{[this] { show(); }, [this] { quit(); }});
}

// Shown on every launch, paired or not, where there is a screen to show it on.
void AppDelegate::showWindowAtLaunch() {
    if (QGuiApplication::primaryScreen()) show();
}

bool AppDelegate::permissionsGranted() const {
    return platform::ScreenCaptureAccess::preflight() && platform::Accessibility::isProcessTrusted();
}

// Access resumes unless the owner's remembered choice for this pairing is
// Stop: no choice, an unreadable one or one for another pairing resume too.
void AppDelegate::resumeAccessWhenChosen() {
    if (state_.setupAccess.explicitlyStopped || !state_.config || accountMismatch()) return;
    const auto remembered = AccessIntentPreference::remembered(*state_.config, platform::UserDefaults::standard());
    if (remembered == false || !permissionsGranted()) return;
    accessSwitch().beginLocallyApprovedAccessIntent(ConfirmRecentPairing::no);
}

void AppDelegate::startRefreshTimer() {
    permissionTimer_ = platform::MainTask::start([this](platform::CancellationToken token) -> QCoro::Task<void> {
        while (true) {
            co_await platform::Clock::current().pause(kRefreshInterval, token);
            refreshUI();
        }
    });
}

// Any failure ends the request silently: the saved details stay as they were.
void AppDelegate::requestDeviceDetails() {
    if (!state_.config) return;
    // The reply can arrive after the delegate is gone (a quit, a test's end).
    pairing_.requestDetails([this, alive = QPointer<AppDelegate>(this), pairing = *state_.config]() -> QCoro::Task<void> {
        nlohmann::ordered_json reply;
        try {
            const QUrl url = endpointURL(pairing.Endpoint);
            reply = co_await postJSON(url, "/api/device/info", deviceEnvelope(pairing, "/api/device/info", nullptr));
        } catch (const std::exception&) {
            co_return;
        }
        if (alive && state_.config && state_.config->DeviceID == pairing.DeviceID) updateMetadata(reply);
    });
}

}  // namespace vantoro::shell
