#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QImage>
#include <QPainter>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/MacError.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/base/LoginItem.h"
#include "native/App/shell/session/ControllerCaptureDiagnostics.h"
#include "native/App/shell/session/ControllerCaptureStop.h"
#include "native/App/shell/session/ControllerSessionCapture.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/SamplePairing.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/RecordedAudio.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using shell::AppDelegate;
using shell::ConfirmRecentPairing;
using shell::ShellServices;

// A capture stop that finishes only when the test lets it.
class HeldCaptureStop final : public shell::CaptureStop {
public:
    QCoro::Task<void> stopFully() override {
        ++stops;
        while (!released) co_await platform::Clock::current().pause(std::chrono::milliseconds(10));
    }
    bool holdsPrivateDisplay() const override { return privateDisplay; }

    int stops = 0;
    bool released = true;
    bool privateDisplay = false;
};

class RecordedAccess final : public shell::AccessSwitch {
public:
    void beginLocallyApprovedAccessIntent(ConfirmRecentPairing confirm) override { begun.push_back(confirm); }
    void toggleAccess() override {}

    std::vector<ConfirmRecentPairing> begun;
};

class AppDelegateTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        KeyringSession::shared();
        IdentityStore::remove();
        services_ = ShellServices{capture_, audio_, access_, nullptr};
    }

    // The delegate turns the event loop as it goes, and a timer of its that
    // fires then reads the simulated Mac: it goes while the case's home is
    // still the one in use.
    void TearDown() override {
        application_.setDelegate(nullptr);
        delegate_.reset();
        IdentityStore::remove();
        VantoroTest::TearDown();
    }

    AppDelegate& makeDelegate() {
        delegate_ = std::make_unique<AppDelegate>(application_, services_);
        // The connect card's requests are refused at once instead of going to the real website.
        delegate_->mainWindow().controls().pairingWebsite->setText("http://127.0.0.1:9");
        application_.setDelegate(delegate_.get());
        return *delegate_;
    }

    // A quit has been answered one way or the other.
    bool quitAnswered() const { return delegate_->quitTask() && delegate_->quitTask()->isFinished(); }

    void savePairing(const std::string& endpoint = "http://127.0.0.1:9/") {
        auto pairing = samplePairing();
        pairing.Endpoint = endpoint;
        IdentityStore::save(pairing);
        pairing_ = pairing;
        // A Mac paired earlier has run Vantoro before: no launch is a new installation.
        platform::UserDefaults::standard().setString(InstallIdentity::markerKey, "installed earlier");
    }

    int loopEnds_ = 0;
    shell::SharedApplication application_{[this] { ++loopEnds_; }};
    std::shared_ptr<HeldCaptureStop> capture_ = std::make_shared<HeldCaptureStop>();
    std::shared_ptr<RecordedAudio> audio_ = std::make_shared<RecordedAudio>();
    std::shared_ptr<RecordedAccess> access_ = std::make_shared<RecordedAccess>();
    ShellServices services_;
    std::unique_ptr<AppDelegate> delegate_;
    std::optional<HostConfiguration> pairing_;
};

TEST_F(AppDelegateTest, ConstructionShowsAndStartsNothing) {
    auto& delegate = makeDelegate();
    EXPECT_EQ(delegate.window(), nullptr);
    EXPECT_EQ(delegate.statusItem(), nullptr);
    EXPECT_EQ(delegate.state(), shell::DelegateState{});
    const auto& pairing = delegate.pairingApproval();
    EXPECT_FALSE(pairing.running() || pairing.lastApproved() || pairing.resumesAccess());
    EXPECT_FALSE(pairing.pendingBinding() || pairing.connectTask() || pairing.identityRetry() || pairing.deviceDetails());
    const auto& session = delegate.sessionLifecycle();
    EXPECT_EQ(session.activeSession(), "");
    EXPECT_EQ(session.activeOfferUntil(), 0);
    EXPECT_EQ(session.operation(), 0);
    EXPECT_EQ(session.lifecycle(), 0);
    EXPECT_EQ(session.recoveryGate(), SessionRecoveryGate{});
    EXPECT_TRUE(session.sessionToRevoke().empty() && session.systemStopRestarts().empty());
    EXPECT_FALSE(session.sourceTransitionPending() || session.captureTask() || session.recoveryTask());
    EXPECT_TRUE(session.displayPreparationID().empty() && session.heldCleanupNotice().empty());
    EXPECT_FALSE(session.explicitlyDisconnected("a-session"));
    EXPECT_EQ(session.applicationsPreparationUntil(), 0);
    EXPECT_TRUE(session.applicationsPreparedRequestId().empty());
    EXPECT_FALSE(session.accessIntent() || session.disabledNotice() || session.fitRestoreTask());
    const auto& canvas = delegate.sessionCanvas();
    EXPECT_EQ(canvas.displayRequest(), nlohmann::json::object());
    EXPECT_EQ(canvas.gate(), CaptureCanvasTransitionGate{});
    EXPECT_EQ(canvas.viewportRequests(), CaptureViewportRequests{});
    EXPECT_EQ(canvas.fitRestore(), PhysicalFitRestore{});
    EXPECT_FALSE(canvas.monitor());
    EXPECT_FALSE(delegate.desktopActions().arranging());
    EXPECT_FALSE(delegate.ownerSpaceSlide().running(0));
    EXPECT_EQ(delegate.screenLockEvidence(), ScreenLockEvidence{});
    EXPECT_FALSE(delegate.updates().policy());
    EXPECT_FALSE(delegate.updates().checking());
    EXPECT_FALSE(delegate.updates().installing());
    EXPECT_FALSE(delegate.updates().task());
    EXPECT_EQ(delegate.state().phase, "off");
    EXPECT_EQ(delegate.permissionCache().checkedAt(), -1000.0);
    EXPECT_FALSE(delegate.permissionCache().screenRequested());
    EXPECT_EQ(delegate.mainWindow().heading().text(), "Access off");
    EXPECT_EQ(delegate.mainWindow().status().text(), "Approve a device on this Mac to enable remote access.");
    EXPECT_EQ(delegate.menuStatus().text(), "Access off");
    EXPECT_EQ(delegate.menuAccess().text(), "Start remote access");
}

// The contrast ratio of two sRGB colours, from their relative luminances.
double contrastRatio(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double lighter = std::max(luminance(first), luminance(second));
    const double darker = std::min(luminance(first), luminance(second));
    return (lighter + 0.05) / (darker + 0.05);
}

TEST_F(AppDelegateTest, TheStatusImageStandsOutOnDarkAndLightPanels) {
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    ASSERT_NE(delegate.statusItem(), nullptr);
    QImage symbol = delegate.statusItem()->icon().icon().pixmap(QSize(18, 18), 2.0).toImage();
    ASSERT_EQ(symbol.size(), QSize(36, 36));
    symbol.setDevicePixelRatio(1.0);
    for (const QColor panel : {QColor(0x30, 0x30, 0x30), QColor(0xf0, 0xf0, 0xf0)}) {
        QImage shown(symbol.size(), QImage::Format_ARGB32);
        shown.fill(panel);
        QPainter painter(&shown);
        painter.drawImage(0, 0, symbol);
        painter.end();
        // Every column across the screen's top edge (at 7 of 36 pixels) meets a part of the
        // outline that stands out from the panel.
        for (int x = 8; x <= 28; x += 4) {
            double strongest = 0;
            for (int y = 0; y < 12; ++y) strongest = std::max(strongest, contrastRatio(shown.pixelColor(x, y), panel));
            EXPECT_GE(strongest, 3.0) << panel.name().toStdString() << ", column " << x;
        }
    }
}

TEST_F(AppDelegateTest, AnUnpairedFirstLaunchShowsTheWindowAndTheStatusItemAndResumesNothing) {
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    ASSERT_NE(delegate.window(), nullptr);
    EXPECT_TRUE(delegate.window()->isVisible());
    ASSERT_NE(delegate.statusItem(), nullptr);
    EXPECT_TRUE(delegate.statusItem()->icon().isVisible());
    EXPECT_EQ(delegate.statusItem()->icon().toolTip(), QString::fromUtf8("Vantoro · Access off"));
    std::vector<QString> titles;
    for (auto* item : delegate.statusItem()->menu().actions()) titles.push_back(item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(titles, (std::vector<QString>{"Access off", "-", "Show Brasko", "Start remote access", "Quit"}));
    EXPECT_FALSE(delegate.statusItem()->menu().actions()[0]->isEnabled());
    EXPECT_EQ(delegate.statusItem()->menu().actions()[4]->shortcut(), QKeySequence("q"));
    // The launch's refresh evaluated the setup policy once, which ends the first install.
    EXPECT_FALSE(delegate.state().setupAccess.firstInstall);
    EXPECT_TRUE(delegate.state().setupAccess.newInstallPairing);
    EXPECT_TRUE(delegate.state().setupAccess.inProgress);
    EXPECT_FALSE(delegate.state().pairNewMode) << "a permission is missing";
    EXPECT_FALSE(delegate.state().config.has_value());
    EXPECT_EQ(delegate.mainWindow().status().text(), "Turn on both permissions. Your phone can connect after that.")
        << "the setup steps write the status line while access is off";
    EXPECT_TRUE(access_->begun.empty());
    std::vector<QString> menus;
    for (auto* menu : delegate.mainWindow().menuBar()->actions()) menus.push_back(menu->text());
    EXPECT_EQ(menus, (std::vector<QString>{"Vantoro", "Edit"}));
}

// The remembered Start choice and both permissions decide whether the launch resumes access.
TEST_F(AppDelegateTest, APairedLaunchResumesAccessUnlessTheChoiceIsStopOrAPermissionIsMissing) {
    struct Case {
        const char* name;
        std::optional<bool> choice;
        bool otherPairing;
        bool screenRecording;
        bool accessibility;
        bool resumes;
    };
    const std::vector<Case> cases = {
        {"nothing remembered", std::nullopt, false, true, true, true},
        {"Start remembered", true, false, true, true, true},
        {"Stop remembered", false, false, true, true, false},
        {"Stop remembered for an earlier pairing", false, true, true, true, true},
        {"no screen recording", true, false, false, true, false},
        {"no accessibility", std::nullopt, false, true, false, false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        savePairing();
        auto defaults = platform::UserDefaults::standard();
        defaults.remove(AccessIntentPreference::defaultsKey);
        if (one.choice) {
            auto bound = *pairing_;
            if (one.otherPairing) bound.DeviceID = "mac_OTHERDEVICE";
            ASSERT_TRUE(AccessIntentPreference::set(*one.choice, bound, defaults));
        }
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.screenRecording = one.screenRecording;
            state.permissions.accessibility = one.accessibility;
        });
        access_->begun.clear();
        auto& delegate = makeDelegate();
        application_.finishLaunching();
        EXPECT_EQ(delegate.state().config, pairing_);
        EXPECT_EQ(delegate.mainWindow().status().text(), one.screenRecording && one.accessibility
                                                             ? AppDelegate::pairingSavedText
                                                             : "Turn on both permissions. Your phone can connect after that.");
        EXPECT_EQ(delegate.mainWindow().endpoint().text().toStdString(), pairing_->Endpoint);
        EXPECT_EQ(access_->begun, one.resumes ? std::vector{ConfirmRecentPairing::no} : std::vector<ConfirmRecentPairing>{});
        // The launch's request for the pairing's details ends before its delegate goes.
        EXPECT_TRUE(waitUntil([&] { return delegateTasksFinished(delegate); }));
        delegate_.reset();
    }
}

TEST_F(AppDelegateTest, QuitWaitsForTheCaptureStopThenTerminatesWithTheAudioRestored) {
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    capture_->released = false;
    delegate.quit();
    EXPECT_TRUE(delegate.state().terminating);
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_EQ(delegate.state().phase, "off");
    EXPECT_EQ(delegate.sessionLifecycle().lifecycle(), 1);
    // Held by the capture stop: nothing is answered yet, and a second quit starts nothing.
    EXPECT_TRUE(waitUntil([&] { return capture_->stops == 1; }));
    delegate.quit();
    // A second of virtual time: a hundred polls of the held stop, for anything the second quit started to show.
    runTask(clock().pause(std::chrono::seconds(1)));
    EXPECT_FALSE(quitAnswered());
    EXPECT_EQ(audio_->checks, 0);
    EXPECT_EQ(loopEnds_, 0);
    EXPECT_EQ(capture_->stops, 1);
    capture_->released = true;
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ > 0; }));
    EXPECT_EQ(loopEnds_, 1);
    EXPECT_EQ(audio_->checks, 1);
    // Once by turning access off, once by terminating.
    EXPECT_EQ(audio_->retirements, 2);
    EXPECT_TRUE(application_.hasTerminated());
}

TEST_F(AppDelegateTest, AQuitRefusedByTheAudioCheckKeepsTheApplicationOpenAndCanBeRepeated) {
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    audio_->refuses = true;
    delegate.quit();
    ASSERT_TRUE(waitUntil([&] { return quitAnswered(); }));
    EXPECT_EQ(loopEnds_, 0);
    EXPECT_FALSE(application_.hasTerminated());
    EXPECT_FALSE(delegate.state().terminating);
    EXPECT_EQ(delegate.mainWindow().status().text(), AppDelegate::refusedQuitText);
    // Turning access off retired the mute; the refused quit did not terminate.
    EXPECT_EQ(audio_->retirements, 1);
    audio_->refuses = false;
    delegate.quit();
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ > 0; }));
    EXPECT_EQ(audio_->checks, 2);
    EXPECT_EQ(capture_->stops, 2);
}

TEST_F(AppDelegateTest, AQuitWhoseLastCleanUpThrowsStillEndsTheEventLoop) {
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    delegate.quit();
    // Turning access off has retired the guard; the termination's own retirement throws.
    audio_->retireThrows = true;
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ > 0; }));
    EXPECT_EQ(loopEnds_, 1);
    EXPECT_EQ(audio_->retirements, 2);
    EXPECT_TRUE(application_.hasTerminated());
}

// The retry of a pairing the locked keychain hid at launch ends with the
// quit: a pairing readable after it is never read.
TEST_F(AppDelegateTest, AQuitEndsTheRetryOfAPairingTheKeychainHid) {
    savePairing();
    struct Unlock {
        ~Unlock() { KeyringSession::shared().unlockLogin(); }
    } unlock;
    KeyringSession::shared().lockLogin();
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    ASSERT_TRUE(delegate.state().identityUnreadable());
    ASSERT_TRUE(delegate.pairingApproval().identityRetry());
    delegate.quit();
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ > 0; }));
    KeyringSession::shared().unlockLogin();
    // Past the retry's 5 seconds.
    runTask(clock().pause(std::chrono::seconds(6)));
    EXPECT_FALSE(delegate.state().config.has_value());
    EXPECT_TRUE(delegate.state().identityUnreadable());
}

TEST_F(AppDelegateTest, ACaptureThatKeepsItsPrivateDisplayQuitsWithoutTheAudioCheck) {
    makeDelegate();
    application_.finishLaunching();
    capture_->privateDisplay = true;
    audio_->refuses = true;
    delegate_->quit();
    ASSERT_TRUE(waitUntil([&] { return loopEnds_ > 0; }));
    EXPECT_EQ(audio_->checks, 0);
}

TEST_F(AppDelegateTest, AHeldCaptureCleanupShowsItsNoticeInTheStatusLine) {
    const auto controller = std::make_shared<CaptureController>();
    controller->cleanupDesktopsForTesting().restoreOwnedDesktops = []() -> QCoro::Task<void> {
        throw MacError::message("Desktop restore failed.");
        co_return;
    };
    services_.capture = std::make_shared<shell::ControllerCaptureStop>(controller);
    auto& delegate = makeDelegate();
    runTask(services_.capture->stopFully());
    EXPECT_TRUE(controller->lastStopFailure());
    EXPECT_EQ(delegate.mainWindow().status().text().toStdString(),
              std::string(CaptureStopTexts::noticeHeld) + " Details: Desktop restore failed.");
    EXPECT_FALSE(services_.capture->holdsPrivateDisplay());
}

TEST_F(AppDelegateTest, TheLoginItemFollowsTheCheckboxAndARefusalTurnsItOff) {
    auto& delegate = makeDelegate();
    QCheckBox box;
    box.setChecked(true);
    delegate.loginItem(box);
    EXPECT_TRUE(shell::LoginItem::isRegistered());
    std::ifstream entry(shell::LoginItem::entryPath());
    std::string text((std::istreambuf_iterator<char>(entry)), {});
    EXPECT_NE(text.find("Contents/MacOS/VantoroMac"), std::string::npos);
    box.setChecked(false);
    delegate.loginItem(box);
    EXPECT_FALSE(shell::LoginItem::isRegistered());

    // A file where the autostart folder belongs: the system refuses.
    std::filesystem::remove_all(shell::LoginItem::entryPath().parent_path());
    std::ofstream(shell::LoginItem::entryPath().parent_path()) << "not a folder";
    box.setChecked(true);
    delegate.loginItem(box);
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(delegate.mainWindow().pairFeedback().text(), AppDelegate::loginItemRefusedText);
}

// A cleanup held for a reason CapCut's refresh cannot settle is left to the
// owner: no automatic stop may retry it, while the Stop button, with access
// off, stays there to do so.
TEST_F(AppDelegateTest, AHeldCleanupIsNotReconcilableAndKeepsStopAvailable) {
    const auto controller = std::make_shared<CaptureController>();
    controller->cleanupDesktopsForTesting().restoreOwnedDesktops = []() -> QCoro::Task<void> {
        throw MacError::message("Desktop restore failed.");
        co_return;
    };
    services_.capture = std::make_shared<shell::ControllerCaptureStop>(controller);
    services_.diagnostics = std::make_shared<shell::ControllerCaptureDiagnostics>(controller);
    shell::ControllerSessionCapture adapter(controller);
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    EXPECT_FALSE(delegate.mainWindow().controls().stopButton->isEnabled());
    runTask(services_.capture->stopFully());
    ASSERT_TRUE(adapter.holdsStopFailure());
    adapter.expireOverdueCapCutExit();
    EXPECT_FALSE(adapter.releasedCapCutCleanupReconcilable());
    delegate.refreshUI();
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_TRUE(delegate.mainWindow().controls().stopButton->isEnabled());
}

TEST_F(AppDelegateTest, ALaunchWithReportingOffSaysSo) {
    platform::UserDefaults::standard().setBool(DiagnosticPreference::key, false);
    auto& delegate = makeDelegate();
    application_.finishLaunching();
    EXPECT_EQ(delegate.mainWindow().controls().diagnosticFeedback->text(), AppDelegate::diagnosticsOffText);
    EXPECT_FALSE(delegate.mainWindow().controls().diagnosticToggle->isChecked());
}

}  // namespace
}  // namespace vantoro::testing
