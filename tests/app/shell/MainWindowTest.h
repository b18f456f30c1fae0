#pragma once

#include <memory>
#include <optional>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>

#include "native/App/pairing/IdentityStore.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/SamplePairing.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/RefusingAddress.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {

// Launches the delegate offscreen with its window, over this test's simulated
// Mac; access never starts by itself (a recording switch stands in for it).
class MainWindowTest : public VantoroTest {
protected:
    class RecordedAccess final : public shell::AccessSwitch {
    public:
        void beginLocallyApprovedAccessIntent(shell::ConfirmRecentPairing) override { ++begun; }
        void toggleAccess() override {}
        int begun = 0;
    };
    class NoCaptureStop final : public shell::CaptureStop {
    public:
        QCoro::Task<void> stopFully() override { co_return; }
        bool holdsPrivateDisplay() const override { return false; }
    };

    void SetUp() override {
        VantoroTest::SetUp();
        KeyringSession::shared();
        IdentityStore::remove();
    }
    void TearDown() override {
        // The launch's diagnostics run and drain go on after the test: they end on the event loop,
        // which the keychain's calls no longer turn, before the process does.
        if (delegate_) EXPECT_TRUE(waitUntil([&] { return delegate_->remoteDiagnostics().idle(); }));
        delegate_.reset();
        finishDestroyedDelegate();
        IdentityStore::remove();
        VantoroTest::TearDown();
    }

    void grantPermissions(bool screen = true, bool control = true) {
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.screenRecording = screen;
            state.permissions.accessibility = control;
        });
    }
    HostConfiguration savePairing(const std::function<void(HostConfiguration&)>& change = {}) {
        auto pairing = samplePairing();
        // Its details and diagnostics requests are refused at once instead of looking up its website.
        pairing.Endpoint = unanswered_.origin();
        if (change) change(pairing);
        IdentityStore::save(pairing);
        // A Mac paired earlier has run Vantoro before: no launch is a new installation.
        platform::UserDefaults::standard().setString(InstallIdentity::markerKey, "installed earlier");
        return pairing;
    }
    shell::AppDelegate& launch(std::shared_ptr<shell::NativeDesktops> desktops = nullptr) {
        delegate_ = std::make_unique<shell::AppDelegate>(
            application_, shell::ShellServices{std::make_shared<NoCaptureStop>(), std::make_shared<SilentAudio>(), access_,
                                               nullptr, nullptr, std::move(desktops)});
        // The connect card's requests are refused at once instead of going to the real website.
        delegate_->mainWindow().controls().pairingWebsite->setText(QString::fromStdString(unanswered_.origin()));
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }
    const shell::WindowControls& controls() const { return delegate_->mainWindow().controls(); }

    // The visible message boxes on the main window named `name`.
    std::vector<QMessageBox*> alerts(const char* name) const {
        std::vector<QMessageBox*> shown;
        for (auto* box : delegate_->window()->findChildren<QMessageBox*>(name)) {
            if (box->isVisible()) shown.push_back(box);
        }
        return shown;
    }
    // A launch with both permissions shows `heading` and `status` for a pairing it cannot read, and
    // no connect card: the Mac counts as unpaired but must not be paired anew meanwhile.
    void expectUnreadablePairingShown(const char* heading, const char* status) {
        grantPermissions();
        auto& delegate = launch();
        EXPECT_TRUE(delegate.state().identityUnreadable());
        EXPECT_FALSE(delegate.state().config);
        EXPECT_EQ(delegate.mainWindow().heading().text().toStdString(), heading);
        EXPECT_EQ(delegate.mainWindow().status().text().toStdString(), status);
        EXPECT_FALSE(shown(controls().connectCard));
    }
    // A control's card is shown in the window (hidden neither itself nor by a parent).
    bool shown(const QWidget* view) const { return view && view->isVisibleTo(delegate_->window()); }

    shell::SharedApplication application_{[] {}};
    std::shared_ptr<RecordedAccess> access_ = std::make_shared<RecordedAccess>();
    std::unique_ptr<shell::AppDelegate> delegate_;
    RefusingAddress unanswered_;
};

}  // namespace vantoro::testing
