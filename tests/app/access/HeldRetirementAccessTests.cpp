#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/MacHTTP.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/session/ShellServices.h"
#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/SystemClock.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/doubles/WebsiteDouble.h"
#include "tests/spaces/PinnedRunFixture.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace Automatic = NativeFullscreenAutomaticRetirement;
using shell::AppDelegate;

constexpr const char* kHeldText = "Display cleanup or qualification is held; explicit STOP or local review is required.";

// The application's own services turning access on over a held display-only
// run of a killed owner: the delegate paired with the website double, whose
// bundle (reader 108, this build's source manifest) starts the helper double.
class HeldRetirementAccessTest : public PinnedRunTest {
protected:
    void SetUp() override {
        PinnedRunTest::SetUp();
        if (IsSkipped()) return;
        platform::Clock::setCurrent(&platform::SystemClock::shared());
        site_ = std::make_unique<WebsiteDouble>();
        MacHTTP::trustOnlyForTesting(site_->trustAnchors());
        KeyringSession::shared();
        IdentityStore::remove();
        helper_ = std::make_unique<HelperDouble>(home() / "bundle" / "Vantoro.app", "0.1.119");
        const auto contents = helper_->bundle() / "Contents";
        writeFile(contents / "Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>CFBundleIdentifier</key><string>com.vantoro.mac</string>\n"
                  "<key>CFBundleShortVersionString</key><string>0.1.119</string>\n"
                  "<key>VantoroJournalReaderVersion</key>\n<integer>108</integer>\n</dict>\n</plist>\n");
        std::filesystem::create_directories(contents / "Resources");
        writeFile(contents / "Resources/release-source.json",
                  readAll(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json"));
        setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());
        // Access starts only with both permissions; without them Start only says so.
        simulatedMac().transact([](sim::SimState& state) {
            state.permissions.screenRecording = true;
            state.permissions.accessibility = true;
        });
        pairing_ = pairWithWebsite(*site_);
        IdentityStore::save(pairing_);
        auto defaults = platform::UserDefaults::standard();
        ASSERT_TRUE(AccessIntentPreference::set(false, pairing_, defaults));
        // Vantoro has run on this Mac before: no launch is a new installation.
        defaults.setString(InstallIdentity::markerKey, "installed earlier");
    }

    void TearDown() override {
        if (delegate_) {
            delegate_->stopAccessForLocalTransition();
            waitUntil([&] { return delegateTasksFinished(*delegate_); });
            delegate_.reset();
            // Requests the launch made end on the event loop, before the next case or the process does.
            EXPECT_TRUE(waitUntil(websiteRequestsEnded)) << "a website request of the launch never ended";
        }
        IdentityStore::remove();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        site_.reset();
        PinnedRunTest::TearDown();
    }

    AppDelegate& launch() {
        helper_->script({R"(emit {"event":"coordinator-ready"})"});
        // Without the launch repair: it would move the held run into its
        // archive before access starts, and its relaunch would end this process.
        auto services = shell::ShellServices::forApplication(nullptr);
        services.selfRepair.reset();
        delegate_ = std::make_unique<AppDelegate>(application_, std::move(services));
        delegate_->mainWindow().controls().pairingWebsite->setText(QString::fromStdString(site_->origin()));
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }

    static bool waitUntil(const std::function<bool()>& done) { return testing::waitUntil(done, std::chrono::seconds(20)); }
    std::string status() const { return delegate_->mainWindow().status().text().toStdString(); }

    shell::SharedApplication application_{[] {}};
    std::unique_ptr<WebsiteDouble> site_;
    std::unique_ptr<HelperDouble> helper_;
    std::unique_ptr<AppDelegate> delegate_;
    HostConfiguration pairing_;
};

TEST_F(HeldRetirementAccessTest, TurningAccessOnRetiresTheRunAndFailsOnceItsFilesChanged) {
    const auto run = generate(Held::displayOnly, true);
    ASSERT_FALSE(Automatic::completed(run));

    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; })) << status();
    EXPECT_TRUE(Automatic::completed(run));
    EXPECT_TRUE(newRunMayTakeWriterLock());
    EXPECT_EQ(helper_->launches(), 1);

    delegate.stop();
    ASSERT_TRUE(waitUntil([&] { return delegate.disabledNotice()->isFinished(); }));
    std::string intents = readAll(run / DurableJournal::kFileName);
    intents[intents.find("\"dispatchArmed\":true") + 16] = 'T';
    writeFile(run / DurableJournal::kFileName, intents);
    EXPECT_ANY_THROW(Automatic::completed(run));

    delegate.enable();
    // The session failure adds what access does meanwhile to the held message.
    ASSERT_TRUE(waitUntil([&] { return status().rfind(kHeldText, 0) == 0; })) << status();
    EXPECT_EQ(helper_->launches(), 1) << "the helper is not started while the run is held";
}

TEST_F(HeldRetirementAccessTest, AnApplicationKilledDuringTheSplitHoldsTheNextLaunch) {
    // The application captures Player's fullscreen Space and is killed while
    // its display teardown's split is unsettled; it runs as the built
    // application, whose bundle its audio guard starts again.
    setEnvironment("VANTORO_MAIN_BUNDLE", testBundle());
    killWhenStopped(testBinaryDir() + "/tests/doubles/fullscreen-stop-child", {});
    setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());

    std::optional<NativeFullscreenTeardownLedger> ledger;
    for (const auto& entry : std::filesystem::directory_iterator(RunPaths::root())) {
        if (!entry.is_directory()) continue;  // the root also holds its lock file
        if (const auto bytes = NativeFullscreenTeardownJournal::read(entry.path() / NativeFullscreenTeardownJournal::kFileName))
            ledger = NativeFullscreenTeardownJournal::decode(*bytes);
    }
    ASSERT_TRUE(ledger);
    using Stage = NativeFullscreenTeardownLedger::Stage;
    using Outcome = NativeFullscreenTeardownLedger::Outcome;
    EXPECT_TRUE(ledger->hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}));
    EXPECT_FALSE(ledger->held);

    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return status().rfind(kHeldText, 0) == 0; })) << status();
    EXPECT_EQ(helper_->launches(), 0) << "the helper is not started while the run is held";
}

}  // namespace
}  // namespace vantoro::testing
