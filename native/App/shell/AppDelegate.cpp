#include "native/App/shell/AppDelegate.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include "native/App/access/GeneralPasteboard.h"
#include "native/App/input/ChromiumAccessibility.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/shell/session/CaptureNativeDesktops.h"
#include "native/App/shell/session/ControllerSessionCapture.h"
#include "platform/tasks/PauseState.h"

namespace vantoro::shell {
namespace {

bool sameIgnoringCase(const std::string& first, const std::string& second) {
    return QString::fromStdString(first).compare(QString::fromStdString(second), Qt::CaseInsensitive) == 0;
}

}  // namespace

// The fields in the order the delegate's construction builds them; nothing
// is shown, observed or started here.
AppDelegate::AppDelegate(SharedApplication& application, ShellServices services)
    : application_(application),
      services_(std::move(services)),
      pairing_(static_cast<PairingHost&>(*this), session_, mainWindow_),
      session_(static_cast<SessionHost&>(*this), services_),
      canvas_(*this, session_),
      mainWindow_(static_cast<MainWindowHost&>(*this)),
      statusMenu_([this] { accessSwitch().toggleAccess(); }),
      clipboard_(GeneralPasteboard::shared()) {
    if (!services_.sessionCapture) services_.sessionCapture = std::make_shared<ControllerSessionCapture>(std::make_shared<CaptureController>());
    if (!services_.nativeDesktops) {
        services_.nativeDesktops = std::make_shared<CaptureNativeDesktops>(std::make_shared<CaptureController>());
    }
    if (!services_.alerts) services_.alerts = AlertPresenter::messageBox();
    if (!services_.savePanel) services_.savePanel = SavePanelPresenter::fileDialog();
    if (!services_.browser) services_.browser = BrowserOpener::system();
    if (!services_.diagnostics) services_.diagnostics = std::make_shared<TrailDiagnostics>();
    updates_ = std::make_unique<UpdateFlow>(static_cast<UpdateFlowHost&>(*this), session_, mainWindow_, *services_.browser);
    remoteDiagnostics_ = std::make_unique<RemoteDiagnostics>(static_cast<RemoteDiagnosticsHost&>(*this), session_,
                                                             *services_.diagnostics, mainWindow_);
    diagnosticSave_ =
        std::make_unique<DiagnosticSave>(static_cast<OwnerWindow&>(*this), static_cast<const ConnectionFacts&>(*this), session_,
                                         *services_.diagnostics, *services_.savePanel, mainWindow_);
    localNetwork_ = std::make_unique<LocalNetworkStep>(static_cast<OwnerWindow&>(*this));
    desktops_ = std::make_unique<DesktopActions>(static_cast<DesktopActionsHost&>(*this), *services_.nativeDesktops, mainWindow_);
    const SessionParts parts{
        state_, session_, input_, transport_, *services_.sessionCapture, *services_.diagnostics, canvas_.viewportRequests()};
    viewerInput_ = std::make_unique<ViewerInput>(static_cast<ViewerInputHost&>(*this), parts, canvas_.fitRestore(),
                                                 remoteDisplayWake_, screenLockEvidence_);
    events_ = std::make_unique<HelperEvents>(static_cast<HelperEventsHost&>(*this), parts, *viewerInput_, clipboard_, mainWindow_,
                                             videoStats_);
    services_.capture->setCleanupNotice([this](const std::string& text) {
        session_.noteHeldCleanup(text);
        setStatus(text);
    });
}

AccessSwitch& AppDelegate::accessSwitch() { return services_.access ? *services_.access : *this; }

AppDelegate::~AppDelegate() {
    // A stop still running may outlive the window it would report to.
    services_.capture->setCleanupNotice(nullptr);
    // The switching results arrive under the switch's lock: once cleared, none reaches this delegate.
    input::ChromiumAccessibility::shared().setResultHandler(nullptr);
    // The connect task checks that the delegate still exists after each
    // wait; as it ends now it must not start another.
    state_.terminating = true;
    pairing_.cancelConnect();
    endRepeatingTasks();
    focusHints_.cancel();
    // A task cancelled while those ended (a website request's deadline, once
    // its answer came) still has its resumption queued, and no loop turn
    // follows: let it unwind while the members it may reach still exist.
    platform::PauseState::resumeCancelledNow();
}

void AppDelegate::endRepeatingTasks() {
    // Handles, not addresses: a task that ends clears its own member.
    std::vector<platform::MainTask> running;
    for (const auto* task : std::initializer_list<const std::optional<platform::MainTask>*>{
             &pairing_.identityRetry(), &permissionTimer_, &selfRepairTimer_, &updates_->checkTimer(),
             &session_.recoveryTask(), &session_.fitRestoreTask(), &canvas_.monitor(), &remoteDiagnostics_->timer(),
             &remoteDiagnostics_->drain(), &remoteDiagnostics_->outageCheck()}) {
        if (*task) running.push_back(**task);
    }
    for (const auto& task : running) task.cancel();
    for (int turn = 0; turn < 1000; ++turn) {
        if (std::all_of(running.begin(), running.end(), [](const auto& task) { return task.isFinished(); })) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void AppDelegate::setStatus(const std::string& text) { mainWindow_.showStatus(QString::fromStdString(text)); }

bool AppDelegate::desktopReviewAllowed() const {
    return !state_.enabled && state_.phase == "off" && !pairing_.running() && !updates_->installing() && !state_.terminating;
}

NativeDesktops::StillValid AppDelegate::accessStaysOff() const {
    return [this, operation = session_.operation(), lifecycle = session_.lifecycle()] {
        return !state_.enabled && state_.phase == "off" && session_.operation() == operation &&
               session_.lifecycle() == lifecycle && !state_.terminating;
    };
}

bool AppDelegate::accountMismatch() const {
    if (!state_.account || !state_.config || !state_.config->OwnerEmail || state_.config->OwnerEmail->empty()) return false;
    return !sameIgnoringCase(state_.account->Email, *state_.config->OwnerEmail);
}

// The website owns the three display details: each takes the object's value,
// and a missing or mistyped one clears its field.
void AppDelegate::updateMetadata(const nlohmann::ordered_json& host) {
    if (!state_.config) return;
    const auto member = [&host](const char* key) -> const nlohmann::ordered_json* {
        if (!host.is_object()) return nullptr;
        const auto found = host.find(key);
        return found == host.end() ? nullptr : &*found;
    };
    const auto text = [&member](const char* key) -> std::optional<std::string> {
        const auto* value = member(key);
        return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
    };
    HostConfiguration updated = *state_.config;
    updated.BrowserName = text("browserName");
    updated.OwnerEmail = text("ownerEmail");
    const auto* pairedAt = member("pairedAt");
    updated.PairedAt = pairedAt && pairedAt->is_number() ? std::optional(pairedAt->get<double>()) : std::nullopt;
    if (updated != *state_.config) {
        try {
            IdentityStore::save(updated);
            state_.config = updated;
        } catch (const std::exception&) {
            mainWindow_.showPairingFeedback(metadataUnsavedText);
        }
    }
    refreshUI();
}

}  // namespace vantoro::shell
