#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "native/App/access/ClipboardSyncMonitor.h"
#include "native/App/access/FrontAppMonitor.h"
#include "native/App/access/LocalNetworkProbe.h"
#include "native/App/access/MacUpdatePolicy.h"
#include "native/App/access/RemoteDisplayWake.h"
#include "native/App/access/ScreenLockEvidence.h"
#include "native/App/access/ScreenLockMonitor.h"
#include "native/App/canvas/CaptureCanvasIntent.h"
#include "native/App/diagnostics/ConnectionPhaseDiagnosticGate.h"
#include "native/App/diagnostics/RemoteDiagnosticIncident.h"
#include "native/App/diagnostics/RemoteDiagnosticReporter.h"
#include "native/App/input/InputController.h"
#include "native/App/media/VideoStatsLog.h"
#include "native/App/repair/SelfRepairCheck.h"
#include "native/App/repair/SelfRepairResult.h"
#include "native/App/shell/base/ApplicationDelegate.h"
#include "native/App/shell/base/DelegateState.h"
#include "native/App/shell/base/PermissionCache.h"
#include "native/App/shell/base/SharedApplication.h"
#include "native/App/shell/base/ShellTask.h"
#include "native/App/shell/canvas/CanvasMonitorHost.h"
#include "native/App/shell/canvas/SessionCanvas.h"
#include "native/App/shell/diagnostics/DiagnosticSave.h"
#include "native/App/shell/diagnostics/RemoteDiagnostics.h"
#include "native/App/shell/diagnostics/RemoteDiagnosticsHost.h"
#include "native/App/shell/pairing/PairingApproval.h"
#include "native/App/shell/pairing/PairingHost.h"
#include "native/App/shell/session/AccessSwitch.h"
#include "native/App/shell/session/CaptureDiagnostics.h"
#include "native/App/shell/session/DesktopActions.h"
#include "native/App/shell/session/DesktopActionsHost.h"
#include "native/App/shell/session/HelperEvents.h"
#include "native/App/shell/session/HelperEventsHost.h"
#include "native/App/shell/session/OwnerSpaceSlide.h"
#include "native/App/shell/session/SessionFailure.h"
#include "native/App/shell/session/SessionHost.h"
#include "native/App/shell/session/SessionLifecycle.h"
#include "native/App/shell/session/ShellServices.h"
#include "native/App/shell/session/ViewerInput.h"
#include "native/App/shell/update/UpdateFlow.h"
#include "native/App/shell/update/UpdateFlowHost.h"
#include "native/App/shell/window/ApprovedRow.h"
#include "native/App/shell/window/LocalNetworkStep.h"
#include "native/App/shell/window/MainWindow.h"
#include "native/App/shell/window/MainWindowHost.h"
#include "native/App/shell/window/MainWindowState.h"
#include "native/App/shell/window/StatusItem.h"
#include "native/App/shell/window/StatusMenu.h"
#include "native/App/transport/Transport.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/tasks/MainTask.h"

class QAbstractButton;
class QCheckBox;
class QDialog;

namespace vantoro::shell {

// The one delegate of the running application: it owns the long-lived
// components, the saved pairing, the session state, the window and the
// status item. Construction shows, observes and starts nothing; the launch
// does all of that. Main thread only.
class AppDelegate : public QObject,
                    public ApplicationDelegate,
                    public AccessSwitch,
                    private UpdateFlowHost,
                    private RemoteDiagnosticsHost,
                    private CanvasMonitorHost,
                    private DesktopActionsHost,
                    private PairingHost,
                    private SessionHost,
                    private HelperEventsHost,
                    private MainWindowHost {
    Q_OBJECT
public:
    static constexpr const char* refusedQuitText = "Remote access is stopped. Audio restoration requires local review.";
    static constexpr const char* pairingSavedText = "Pairing is saved. Choose Start so your approved browser can connect.";
    static constexpr const char* loginItemRefusedText = "Could not change login item. Install the app in Applications first.";
    static constexpr const char* pairingRemovalFailedText =
        "Could not remove the pairing from Keychain, so it is still saved on this Mac. Try again.";
    static constexpr const char* metadataUnsavedText = "Pairing is saved, but its display details could not be updated.";

    AppDelegate(SharedApplication& application, ShellServices services);
    ~AppDelegate() override;

    // AppDelegateLaunch.cpp: the launch, in its fixed order; nothing in it can fail the launch.
    void applicationDidFinishLaunching() override;
    // AppDelegateQuit.cpp: quitting waits for the capture stop and the
    // website notice, then terminates only when the audio is proved restored.
    TerminateReply applicationShouldTerminate() override;
    void applicationWillTerminate() override;
    // Both quit items, and the quit event: closes an attached sheet, then asks to terminate.
    void quit() override;
    void handleQuitEvent() { quit(); }
    // The open-at-login checkbox.
    void loginItem(QAbstractButton& sender) override;

    // AppDelegateAccess.cpp: the Start and Stop actions; the session control
    // turns access on and off, and every outcome is written to the status line.
    void enable() override;
    void stop() override;
    void toggleAccess() override;
    void beginLocallyApprovedAccessIntent(ConfirmRecentPairing confirm) override { session_.turnAccessOn(confirm); }
    // True when a stored update policy's minimum is above the installed
    // version, or either version does not parse.
    bool requiredUpdate() const override;

    // AppDelegateUpdates.cpp: the update flow, which owns the update state,
    // and what it asks of the delegate.
    // Stores the policy, ends a session it forbids, and sets the update texts, the banner and the window.
    void applyUpdatePolicy(const MacUpdatePolicy& policy) { updates_->applyPolicy(policy); }
    UpdateFlow& updates() { return *updates_; }
    const UpdateFlow& updates() const { return *updates_; }

    // Ends the browser session while access stays on.
    void failSession(const SessionFailure& failure) { session_.failSession(failure); }
    // Access goes off on this Mac, through the session control.
    void stopAccessForLocalTransition() { session_.turnAccessOff(); }

    // Schedules the next attempt to have the helper listen again, after `after` (the capture cleanup) has ended.
    void restartListener(std::optional<ShellTask> after) { session_.restartListener(std::move(after)); }

    // The one consumer of the helper's events: the served session's events
    // take each one, synchronously and without throwing.
    void handle(const nlohmann::json& event) { events_->handle(event); }
    std::string browserLabel() const override;

    // AppDelegateRefresh.cpp: the one routine that brings the window, the
    // status item and its menu in line with the state; beyond the
    // connection-phase reports it observes first, it changes no state.
    void refreshUI();
    using Permissions = PermissionCache::Permissions;
    using PermissionRead = PermissionCache::Read;
    // The cached pair, watched while the window is visible and the application active.
    Permissions permissionState(PermissionRead read);
    const PermissionCache& permissionCache() const { return permissionCache_; }
    std::string primaryBrowserLabel() const;
    void show();
    void showStatusMenu();
    void openViewer() override;
    void openPairingWebsite() override;
    void permissions() override;
    void toggleAdvanced() override;
    // The cards' visibility and the permission lines of the setup steps.
    void refreshSteps();

    // AppDelegateRoute.cpp: the connection-route sheet.
    void showConnectionRoute() override;
    void chooseConnectionRoute(QAbstractButton& sender);
    void closeConnectionRoute(QAbstractButton& sender);
    void saveConnectionRoute(QAbstractButton& sender);

    // The "Native desktops" card's two actions, one at a time.
    void restoreNativeSpaces() override { desktops_->restore(); }
    void reviewNativeDesktopCreation() override { desktops_->reviewCreation(); }
    const DesktopActions& desktopActions() const { return *desktops_; }

    // AppDelegate.cpp: the pairing's account and display details.
    // The saved binding's e-mail differs from the pairing owner's, ignoring case.
    bool accountMismatch() const;
    // Takes the website's "browserName", "ownerEmail" and "pairedAt" (an
    // absent or mistyped one clears its field) and saves the pairing when one
    // of them changed.
    void updateMetadata(const nlohmann::ordered_json& host) override;

    // The pairing flow from the setup-link field.
    void pair() override { pairing_.pair(); }

    // AppDelegateApproved.cpp: the approved browsers and their removal.
    using ApprovedRow = shell::ApprovedRow;
    // One row per approved browser of the saved pairing, the primary first.
    std::vector<ApprovedRow> approvedRowList() const;
    void removeApprovedRow(const QAbstractButton& sender) override;
    void removeBrowser(int index);
    void unpairAll();
    // The "Remove all devices" button: asks, then removes the whole pairing.
    void forget() override;

    const std::optional<platform::MainTask>& connectTask() const { return pairing_.connectTask(); }
    // The pairing and connect flows with their own state.
    const PairingApproval& pairingApproval() const { return pairing_; }
    PairingApproval& pairingApproval() { return pairing_; }

    // AppDelegateDiagnostics.cpp: the remote diagnostic delivery, which owns
    // its reporter, drains, timer and phase reports, and what it asks of the delegate.
    static constexpr const char* diagnosticsOffText = "Automatic diagnostic reporting is off. Existing local records are kept.";
    // At launch and after a pairing is saved.
    void setupRemoteDiagnostics() { remoteDiagnostics_->setup(); }
    void enqueueRemoteDiagnostic(const RemoteDiagnosticIncident& incident) override { remoteDiagnostics_->enqueue(incident); }
    // Run at the start of every refresh: phase reports and the 10-second outage check.
    void observeConnectionPhaseDiagnostics();
    RemoteDiagnostics& remoteDiagnostics() { return *remoteDiagnostics_; }
    const RemoteDiagnostics& remoteDiagnostics() const { return *remoteDiagnostics_; }
    CaptureDiagnostics& captureDiagnostics() { return *services_.diagnostics; }
    // AppDelegateLocalDiagnostics.cpp: the diagnostics checkbox, which
    // switches local and remote diagnostics together, and what the save of
    // the local capture diagnostics, which owns its own state, asks of the delegate.
    void toggleLocalDiagnostics(QCheckBox* sender) override;
    DiagnosticSave& diagnosticSave() { return *diagnosticSave_; }

    // AppDelegateSelfRepair.cpp: one tick of the idle watchdog (every 2 s
    // from the launch on): an idle application whose cleanup stays held
    // relaunches itself, so the new process repairs at its launch.
    static constexpr const char* repairingText = "Repairing remote access automatically…";
    void checkSelfRepair();
    const SelfRepairCheck& selfRepairCheck() const { return selfRepairCheck_; }
    // The last slide back to the owner's Space, which a return asked for while it runs leaves alone.
    const OwnerSpaceSlide& ownerSpaceSlide() const { return ownerSpaceSlide_; }

    // AppDelegateSetup.cpp: the setup steps, pair-new mode and the local reset.
    // Takes at most one action of the access policy; true when it took one.
    bool advanceSetupAccess(bool permissionsGranted);
    void pairNewDevice() override;
    void cancelPairNewDevice() override;
    void openScreenRecordingSettings() override;
    void openAccessibilitySettings() override;
    void reopenApp() override;
    void logOut() override;

    const DelegateState& state() const { return state_; }
    // The window, the parent of its sheets and alerts; none before the launch builds it.
    QWidget* window() const { return mainWindow_.window(); }
    const MainWindow& mainWindow() const { return mainWindow_; }
    StatusItem* statusItem() const { return statusMenu_.item(); }
    const QAction& menuStatus() const { return statusMenu_.status(); }
    const QAction& menuAccess() const { return statusMenu_.access(); }
    const LocalNetworkProbe& localNetworkProbe() const { return localNetwork_->probe(); }
    // The sheet on the main window, if one is attached.
    QDialog* attachedSheet() const;
    // The last capture start or stop; the next one waits for it.
    const std::optional<ShellTask>& captureTask() const { return session_.captureTask(); }
    // The canvas monitor of the running capture, if one was started.
    const std::optional<platform::MainTask>& canvasMonitor() const { return canvas_.monitor(); }
    // The served session's canvas records.
    const SessionCanvas& sessionCanvas() const { return canvas_; }
    // The running quit, while one waits.
    const std::optional<ShellTask>& quitTask() const { return quitTask_; }
    // The window's periodic refresh, started by the launch; a quit ends it.
    const std::optional<platform::MainTask>& permissionTimerForTesting() const { return permissionTimer_; }
    const std::optional<ShellTask>& disabledNotice() const { return session_.disabledNotice(); }
    // The last Start's checks before the listener starts.
    const std::optional<ShellTask>& accessIntent() const { return session_.accessIntent(); }
    // The current reconnect attempt, until the next one replaces it.
    const std::optional<platform::MainTask>& recoveryTask() const { return session_.recoveryTask(); }
    // The session control's own state.
    const SessionLifecycle& sessionLifecycle() const { return session_; }
    const ClipboardSyncMonitor& clipboard() const { return clipboard_; }
    // Who ends the current lock, and the frames sent while it lasts.
    const ScreenLockEvidence& screenLockEvidence() const { return screenLockEvidence_; }
    Transport& transport() { return transport_; }
    VideoStatsLog& videoStats() { return *videoStats_; }

private:
    // Launch steps.
    void installQuitEvent();
    void buildMainMenu();
    void loadSavedPairing();
    void noteFirstRun();
    // The launch repair's result, if it ran.
    std::optional<SelfRepair::Result> repairAtLaunch();
    void checkInstallIdentity();
    void reportSelfRepair(const std::optional<SelfRepair::Result>& result);
    void startSelfRepairTimer();
    void installDiagnostics();
    void buildStatusItem();
    void showWindowAtLaunch();
    void resumeAccessWhenChosen();
    void startRefreshTimer();
    void requestDeviceDetails();
    void retryUnreadableIdentity();
    // Cancels the repeating tasks and the reconnect attempt and lets them end: their pauses resume on the event loop.
    void endRepeatingTasks();

    // Session control.
    AccessSwitch& accessSwitch();
    SessionCapture& sessionCapture() const override { return *services_.sessionCapture; }
    void setStatus(const std::string& text);
    std::string installedVersion() const;
    // The session host and the viewer's input host each declare this name;
    // GCC finds it ambiguous through the two bases unless it is declared here.
    using LayoutChange = shell::LayoutChange;
    // AppDelegateSession.cpp: what the session control asks of the delegate.
    bool connectionHeldByUpdate(const MacUpdatePolicy& policy) override;
    bool updateRequiredBy(const MacUpdatePolicy& policy) override;
    void showUnavailable(const std::string& text) override;
    void startListening(const HostConfiguration& pairing) override { transport_.start(pairing); }
    void stopListening() override { transport_.stop(); }
    void showListening(const std::string& text) override;
    bool accessBlocked() const override;
    bool permissionsGranted() const override;
    bool ownerStopped() const override;
    void switchAccess(Access access) override;
    void noteSessionFailed(SessionFailureReason reason) override;
    void endRemoteControl() override;
    void holdOwnerAppAfter(std::optional<ShellTask> cleanup) override;
    void tellOwner(const std::string& text) override;
    // What a session's capture start asks of the delegate.
    bool screenLocked() const override;
    // The Space current where the session's input goes, else on the main display.
    void recordOwnerSpace() override;
    PhysicalDisplayRecoveryPolicy& displayRecovery() override { return state_.displayRecovery; }
    CaptureViewportRequests& viewportRequests() override { return canvas_.viewportRequests(); }
    const std::string& phase() const override { return state_.phase; }
    void prepareViewer(const nlohmann::json& prepared) override;
    void showConnecting(const std::string& text) override;
    void setMediaFence(MediaFence fence) override;
    void adoptDisplayRequest(nlohmann::json resolved) override { canvas_.adoptDisplayRequest(std::move(resolved)); }
    void noteStartFailed() override;
    void noteStreamStarted(const nlohmann::json& resolved, const SessionStarted& started,
                           const SessionDisplayFacts& facts) override;
    void showConnected(const std::string& text) override;
    void noteCanvasApplied(const nlohmann::json& resolved, const SessionStarted& started,
                           const SessionDisplayFacts& facts) override;
    void answerDisplayRequest(const std::string& request, LayoutChange layout) override {
        sendDisplayStatus(request, layout, Preparation::finish);
    }
    void resumeViewer(double focusHintAfter) override;
    void awaitFitRestore(const nlohmann::json& resolved, const PhysicalFitRestore::FallbackReasons& reasons) override;

    // The helper's events reach `handle`; the served session's events wire the rest at launch.
    void connectTransport();
    // What the helper's events and the viewer's input ask back.
    void beginCanvasSession() override { canvas_.beginSession(); }
    void sendDisplayStatus(const std::string& request, LayoutChange layout) override {
        sendDisplayStatus(request, layout, Preparation::keepPending);
    }
    void sendFocusAt(const std::string& request, const nlohmann::json& input) override {
        sendFocus(request, input, FocusQuery::hitTest);
    }
    void sendViewerMessage(const nlohmann::ordered_json& message) override;
    void noteButtonDiagnostic(int64_t button, bool down, int64_t code) override {
        remoteDiagnostics_->noteButton(button, down, code);
    }

    // What the canvas monitor (`SessionCanvas`) asks back.
    void restartCaptureForCanvas(const nlohmann::json& request, std::optional<CaptureCanvasIntent> intent) override;
    // AppDelegateFitRestore.cpp: the wait for a calm moment to bring the
    // private display back after a physical fallback.
    void scheduleFitRestore(PhysicalFitRestore::Trigger trigger, bool localInput);
    void sendFitWait(bool waiting);
    struct FitRestoreTicket {
        PhysicalFitRestore::Trigger trigger = PhysicalFitRestore::Trigger::unlock;
        bool localInput = false;
        int64_t operation = 0;
        int64_t lifecycle = 0;
        std::string session;
    };
    static QCoro::Task<void> waitForFitRestore(QPointer<AppDelegate> self, FitRestoreTicket ticket,
                                               platform::CancellationToken token);
    // The wait's checks before each look at the Mac: the session, access and the capture are as scheduled.
    bool fitRestoreMayGoOn(const FitRestoreTicket& ticket) const;
    void cancelFitRestore();

    // AppDelegateDisplayStatus.cpp: the viewer's display messages (whether
    // one says the layout changed is the session host's LayoutChange).
    // Whether a display status ends a pending source transition.
    enum class Preparation { keepPending, finish };
    void sendAppMessage(const nlohmann::ordered_json& message, uint8_t kind);
    bool sourceFitLimited(const SessionDisplayFacts& facts) const;
    // Sends "display-ready" answering `request` (may be empty), or repeats
    // "display-preparing" while a transition is pending and not finished here.
    void sendDisplayStatus(const std::string& request, LayoutChange layout, Preparation preparation);
    void beginDisplayPreparation() override;
    void finishDisplayTransition() override;
    void sendDisplayPreparation();

    // AppDelegateFocus.cpp: the editable-focus answers and the field clearing.
    enum class FocusQuery { hitTest, click };
    void sendFocusHint(double after);
    void sendFocus(const std::string& request, const nlohmann::json& value, FocusQuery query);
    void retryFocus(const std::string& request, double x, double y, int64_t attempt);
    void answerFocus(const std::string& request, const nlohmann::json& result, FocusQuery query);
    void followClickFocus(const nlohmann::json& input, double deadline) override;
    void pressChord(const std::vector<std::string>& keys);
    void sendClearDone(const std::string& session);
    void clearFocusedField() override;

    // AppDelegateForeground.cpp: keeps the owner's app in front while displays change.
    QCoro::Task<void> holdForeground(std::optional<platform::FrontmostApplication> app, double holding,
                                     std::function<bool()> valid) override;

    // AppDelegateDesktopSteps.cpp: desktop steps and the way back to the owner's Space.
    void pressDesktopArrow(const std::string& arrow);
    void noteDesktopStep(const nlohmann::json& input) override;
    void passEmptyCapCutSpace(const std::string& arrow, const std::string& session, int64_t attempt);
    // True while the display is sliding back to the Space that was current at the capture start.
    bool returnToOwnerSpace() override;

    // AppDelegateScreenState.cpp: the front-app and screen-lock messages and journal.
    void startScreenMonitors();
    void appActivatedInSession(int32_t pid);
    void noteAccessibilitySwitching();
    void screenStateChanged(const ScreenLockSnapshot& snapshot);
    void holdFitRestoreForUnlock();
    void sendScreenState() override;
    void sendFrontApp();
    // Wakes the Mac's displays for the remote user; a forced wake is noted in the trail.
    void wakeDisplayForRemoteSession(bool force) override;
    // An unlock while connected resumes a fit restore that waited for it.
    void resumeFitRestoreAfterUnlock();

    // What several owners read of the application, and the window they use.
    const std::optional<HostConfiguration>& savedPairing() const override { return state_.config; }
    bool accessOn() const override { return state_.enabled; }
    bool connected() const override;
    std::string runningVersion() const override { return installedVersion(); }
    QWidget* sheetParent() const override { return window(); }
    bool sheetAttached() const override { return attachedSheet() != nullptr; }
    // True when the owner chose the alert's first button.
    bool confirm(const Alert& alert) override;
    void refreshWindow() override { refreshUI(); }

    // The update flow's host.
    std::string typedWebsite() const override;
    void stopAccessForInstall() override { stop(); }
    void quitForInstall() override;

    // Quit steps.
    QCoro::Task<void> finishTermination(std::optional<ShellTask> capture);
    void refuseTermination();
    void closeAttachedSheet();

    // The main window's host: the actions owned by other collaborators.
    void checkForUpdates() override { updates_->checkForUpdates(); }
    void updateNow() override { updates_->updateNow(); }
    void saveDiagnostics() override { diagnosticSave_->save(); }
    QWidget* makeLocalNetworkCard() override { return localNetwork_->makeCard(); }

    // AppDelegatePairing.cpp: the pairing and connect flows' host.
    const std::optional<AccountBinding>& savedAccount() const override { return state_.account; }
    void adoptPairing(const HostConfiguration& pairing, const std::optional<AccountBinding>& newAccount) override;
    void reportForNewPairing() override { setupRemoteDiagnostics(); }
    bool quitting() const override { return state_.terminating; }
    bool connectWanted() override;
    void endPairNewMode() override { state_.pairNewMode = false; }
    void stopAccess() override { stop(); }
    void startAccess() override { enable(); }
    void showWindow() override { show(); }

    // The remote diagnostics' host.
    ConnectionPhaseDiagnosticGate::Input connectionPhase() const override;
    // The desktop actions' host.
    bool desktopReviewAllowed() const override;
    NativeDesktops::StillValid accessStaysOff() const override;

    // Setup steps.
    // False, with the reason in the status line, when a keychain item could not be deleted.
    bool resetLocalSetup();
    void refreshSetupStatus(const Permissions& granted, bool connectWanted);
    // The status line shows a notice that asks for local attention.
    bool statusHoldsNotice() const;
    // The account lines' state; only while an account is linked.
    MainWindowState::Account accountState() const;

    // What the window draws, read from the state when the refresh reaches each part.
    MainWindowState::Tools toolsState() const;
    MainWindowState windowState(const Permissions& granted);
    MainWindowState::Steps stepsState(const Permissions& granted) const;
    void refreshStatusMenu();
    void openWebsite(const QString& text);
    bool setupStepsDone(const Permissions& granted) const;

    SharedApplication& application_;
    ShellServices services_;
    DelegateState state_;
    PairingApproval pairing_;
    SessionLifecycle session_;
    SessionCanvas canvas_;
    Transport transport_;

    // Made before the collaborators that are handed its widgets.
    MainWindow mainWindow_;
    StatusMenu statusMenu_;

    input::InputController input_;
    ClipboardSyncMonitor clipboard_;
    ScreenLockMonitor screenLock_;
    FrontAppMonitor frontApp_;
    ScreenLockEvidence screenLockEvidence_;
    RemoteDisplayWake remoteDisplayWake_;
    // The viewer's left Control key is down.
    bool desktopStepControl_ = false;
    OwnerSpaceSlide ownerSpaceSlide_;
    // Shared with the transport's handlers, which run on its own threads.
    std::shared_ptr<VideoStatsLog> videoStats_ = std::make_shared<VideoStatsLog>();

    std::optional<ShellTask> quitTask_;
    std::optional<platform::MainTask> permissionTimer_;
    std::optional<platform::MainTask> selfRepairTimer_;
    // Shared by every focus hint still waiting out its delay; cancelled when
    // the delegate ends, so no hint's pause outlives it.
    platform::CancellationToken focusHints_;
    SelfRepairCheck selfRepairCheck_;

    // The collaborators that own their concern's state. Declared last, so they
    // are destroyed first, before the widgets they write to.
    std::unique_ptr<UpdateFlow> updates_;
    std::unique_ptr<DesktopActions> desktops_;
    std::unique_ptr<RemoteDiagnostics> remoteDiagnostics_;
    std::unique_ptr<DiagnosticSave> diagnosticSave_;
    PermissionCache permissionCache_;
    std::unique_ptr<LocalNetworkStep> localNetwork_;
    std::unique_ptr<ViewerInput> viewerInput_;
    std::unique_ptr<HelperEvents> events_;
};

}  // namespace vantoro::shell
