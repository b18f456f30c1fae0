#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/pairing/BuiltInWebsite.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/MacError.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/repair/UpdateStaging.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/encoding/Sha256.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/IdleCapture.h"
#include "tests/app/shell/PairedMac.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/app/shell/update/OfferedUpdatePolicy.h"
#include "tests/app/shell/update/UpdateVersions.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/FileBytes.h"
#include "tests/support/JsonLines.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell::AppDelegate;

// Answers every alert with its first button unless told otherwise, and keeps what it was shown;
// `whileOpen` runs first, as work that comes while the alert is open.
class AnsweringAlerts final : public shell::AlertPresenter {
public:
    bool choosesFirst(QWidget*, const shell::Alert& alert) override {
        shown.push_back(alert);
        if (whileOpen) whileOpen();
        return answer;
    }
    std::vector<shell::Alert> shown;
    bool answer = true;
    std::function<void()> whileOpen;
};

class RecordedBrowser final : public shell::BrowserOpener {
public:
    void open(const QUrl& page) override { opened.push_back(page.toString().toStdString()); }
    std::vector<std::string> opened;
};

// A Mac paired with the website double and installed in the test home's
// Applications, whose bundle's helper is the helper double: the update
// helper is a real copy of it, run as a real child.
class UpdateFlowTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        KeyringSession::shared();
        IdentityStore::remove();
        helper_ = std::make_unique<HelperDouble>(home() / "Applications" / "Vantoro.app", kInstalledVersion);
        setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());
        pairing_ = pairMacWithAccessOff(simulatedMac(), site());
        auto defaults = platform::UserDefaults::standard();
        defaults.setBool(DiagnosticPreference::key, false);
        helper_->script({"emit " + std::string(R"({"event":"coordinator-ready"})")});
    }

    void TearDown() override {
        endInstallers();
        closeDelegate();
        IdentityStore::remove();
        WebsiteTest::TearDown();
    }

    // An installer waits for this process to end, which a test never does: it
    // is ended and reaped here, so it neither outlives the case nor stays
    // behind unreaped.
    void endInstallers() {
        for (const auto& line : helperLog()) {
            if (line.value("role", "") != "install" || !line.contains("pid")) continue;
            const pid_t installer = line.at("pid").get<pid_t>();
            ::kill(installer, SIGKILL);
            EXPECT_TRUE(waitUntil([&] { return ::waitpid(installer, nullptr, WNOHANG) == installer; }))
                << "the installer " << installer << " was not reaped";
        }
    }

    void closeDelegate() {
        if (!delegate_) return;
        if (!application_.hasTerminated()) delegate_->stopAccessForLocalTransition();
        // The launch's device details request resumes into the delegate: it must have ended first.
        // Requests of detached tasks end on the event loop too, before the next case or the process does.
        EXPECT_TRUE(waitUntil([&] {
            return delegateTasksFinished(*delegate_) && updateFinished() &&
                   (!delegate_->state().config || site().requestCount("/api/device/info") > 0) && websiteRequestsEnded();
        })) << "a task or website request of the delegate never ended";
        delegate_.reset();
    }

    AppDelegate& launch() {
        shell::ShellServices services{capture_, std::make_shared<SilentAudio>(), nullptr, nullptr, capture_};
        services.alerts = alerts_;
        services.browser = browser_;
        delegate_ = std::make_unique<AppDelegate>(application_, std::move(services));
        delegate_->mainWindow().controls().pairingWebsite->setText(QString::fromStdString(site().origin()));
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }

    // The policy the website gives: `latest` offered as `archive`, unless a digest is given.
    void offer(const std::string& archive, std::optional<std::string> digest = std::nullopt,
               const std::string& minimum = "0.0.0") {
        json policy = offeredUpdatePolicy(site().origin(), archive);
        policy["minimumVersion"] = minimum;
        if (digest) policy["sha256"] = *digest;
        site().script("/api/update-policy", {200, policy.dump()});
    }

    AppDelegate& launchWithAccessOn() {
        auto& delegate = launch();
        delegate.enable();
        EXPECT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
        return delegate;
    }

    bool updateFinished() const { return !delegate_->updates().task() || delegate_->updates().task()->isFinished(); }
    void runUpdateNow() {
        delegate_->updates().updateNow();
        ASSERT_TRUE(waitUntil([&] { return updateFinished(); }, std::chrono::seconds(60)));
    }

    // A browser's session starts: "Update now" then asks before it ends the connection.
    void connectBrowser(AppDelegate& delegate) {
        const int64_t until = platform::Clock::current().wallMilliseconds() + 60'000;
        delegate.handle(
            json{{"event", "start"}, {"session", "update-session"}, {"offerUntil", until}, {"display", json::object()}});
        ASSERT_FALSE(delegate.sessionLifecycle().activeSession().empty());
    }
    size_t installStarts() const {
        size_t starts = 0;
        for (const auto& line : helperLog()) starts += line.value("role", "") == "install" && line.contains("arguments");
        return starts;
    }

    std::vector<json> helperLog() const { return jsonLines(home() / "update-helper.log"); }
    std::optional<json> helperStart(const std::string& role) const {
        for (const auto& line : helperLog()) {
            if (line.value("role", "") == role && line.contains("arguments")) return line;
        }
        return std::nullopt;
    }
    std::vector<fs::path> attempts() const {
        std::vector<fs::path> found;
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(UpdateStaging::root(), missing)) found.push_back(entry.path());
        return found;
    }

    std::string banner() const { return delegate_->mainWindow().controls().updateBannerText->text().toStdString(); }
    std::string updateStatus() const { return delegate_->mainWindow().updateStatus().text().toStdString(); }
    std::string status() const { return delegate_->mainWindow().status().text().toStdString(); }
    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return testing::waitUntil(done, limit);
    }

    bool terminated_ = false;
    shell::SharedApplication application_{[this] { terminated_ = true; }};
    std::shared_ptr<IdleCapture> capture_ = std::make_shared<IdleCapture>();
    std::shared_ptr<AnsweringAlerts> alerts_ = std::make_shared<AnsweringAlerts>();
    std::shared_ptr<RecordedBrowser> browser_ = std::make_shared<RecordedBrowser>();
    std::unique_ptr<HelperDouble> helper_;
    std::unique_ptr<AppDelegate> delegate_;
    HostConfiguration pairing_;
};

TEST_F(UpdateFlowTest, UpdateNowWithAccessOnVerifiesHandsOverAndQuits) {
    const std::string archive(300'000, 'v');
    offer(archive);
    site().offerUpdateArchive({archive});
    auto& delegate = launchWithAccessOn();
    runTask(delegate.updates().refresh(false));
    ASSERT_TRUE(delegate.mainWindow().controls().updateBanner->isVisibleTo(delegate.window()));
    EXPECT_EQ(updateStatus(), "Update available · 0.1.120. Your pairing is kept.");
    EXPECT_EQ(banner(),
              "Vantoro 0.1.120 is ready (you have 0.1.119). Updating takes about a minute; your pairing and "
              "permissions are kept.");

    std::vector<std::string> banners;
    delegate.updates().updateNow();
    ASSERT_TRUE(waitUntil(
        [&] {
            if (banners.empty() || banners.back() != banner()) banners.push_back(banner());
            return updateFinished();
        },
        std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return terminated_; })) << banner();
    EXPECT_TRUE(alerts_->shown.empty()) << "no browser is connected, so nothing is asked";
    EXPECT_EQ(banner(), "Updating (3 of 3): installing. Vantoro restarts by itself.");
    for (const auto& seen : banners) {
        if (seen.rfind("Updating (1 of 3): downloading… ", 0) == 0) {
            const std::string percent = seen.substr(std::string("Updating (1 of 3): downloading… ").size());
            EXPECT_TRUE(percent.back() == '%' && std::stoi(percent) >= 0 && std::stoi(percent) <= 100) << seen;
        }
    }

    // The verify step saw exactly the three variables and wrote nowhere.
    const auto verify = helperStart("verify");
    ASSERT_TRUE(verify);
    EXPECT_EQ(verify->at("environment"),
              json::array({"PATH=/usr/bin:/bin", "HOME=" + home().string(), "TMPDIR=" + fs::temp_directory_path().string()}));
    EXPECT_EQ(verify->at("stdout"), "/dev/null");
    EXPECT_EQ(verify->at("stderr"), "/dev/null");
    EXPECT_EQ(verify->at("plan"), "ok");
    // The installer runs on its own: a session of its own, every stream on /dev/null, the same three variables.
    ASSERT_TRUE(waitUntil([&] { return helperStart("install").has_value(); }));
    const auto install = *helperStart("install");
    EXPECT_EQ(install.at("sessionLeader"), true);
    EXPECT_EQ(install.at("stdin"), "/dev/null");
    EXPECT_EQ(install.at("stdout"), "/dev/null");
    EXPECT_EQ(install.at("environment"), verify->at("environment"));
    EXPECT_EQ(install.at("plan"), "ok");

    const auto work = attempts();
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(install.at("arguments"), json::array({"--install-update", (work[0] / "plan.json").string()}));
    const json plan = json::parse(fileBytes(work[0] / "plan.json"));
    EXPECT_EQ(plan, (json{{"parentPID", ::getpid()},
                          {"oldVersion", kInstalledVersion},
                          {"newVersion", kOfferedVersion},
                          {"sha256", platform::Sha256::hex(archive)},
                          {"bytes", fs::file_size(work[0] / "update.zip")}}));
    EXPECT_EQ(fs::status(work[0] / "plan.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(work[0] / "mac-update-helper").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(work[0]).permissions(), fs::perms::owner_all);

    auto defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.boolForKey(InstallIdentity::resumeAccessKey), true);
    EXPECT_GT(defaults.doubleForKey(InstallIdentity::handoverKey).value_or(0), 0);
    EXPECT_FALSE(delegate.state().enabled);
    EXPECT_FALSE(delegate.updates().installing());
    EXPECT_TRUE(application_.hasTerminated());
}

TEST_F(UpdateFlowTest, ABundleOutsideApplicationsIsRefusedBeforeAnythingChanges) {
    HelperDouble elsewhere(home() / "Downloads" / "Vantoro.app", kInstalledVersion);
    setEnvironment("VANTORO_MAIN_BUNDLE", elsewhere.bundle().string());
    const std::string archive(1000, 'a');
    offer(archive);
    site().offerUpdateArchive({archive});
    auto& delegate = launch();
    runTask(delegate.updates().refresh(false));
    const std::string before = updateStatus();
    try {
        runTask(delegate.updates().installVerified(pairing_, *delegate.updates().policy()));
        FAIL() << "installed from outside Applications";
    } catch (const MacError& error) {
        EXPECT_EQ(error.text(), "Install Vantoro in Applications before updating.");
    }
    EXPECT_EQ(updateStatus(), before);
    EXPECT_FALSE(delegate.updates().installing());
    EXPECT_TRUE(attempts().empty());
    EXPECT_EQ(site().updateDownloadsBegun(), 0);
}

TEST_F(UpdateFlowTest, ARejectedVerificationWritesNothingAndKeepsAccessOn) {
    const std::string archive(5000, 'r');
    offer(archive);
    site().offerUpdateArchive({archive});
    writeFileBytes(home() / "update-helper.verify-status", "1");
    auto& delegate = launchWithAccessOn();
    runTask(delegate.updates().refresh(false));
    runUpdateNow();
    EXPECT_EQ(banner(), std::string("Update did not finish: Apple signing, notarization or update identity could not be "
                                    "verified. Your installed app is unchanged. Try Update now again, or download "
                                    "Vantoro at ") +
                            BuiltInWebsite::address() + "/download.");
    EXPECT_EQ(updateStatus(), shell::UpdateFlow::updateNotFinishedText);
    auto defaults = platform::UserDefaults::standard();
    EXPECT_FALSE(defaults.doubleForKey(InstallIdentity::handoverKey));
    EXPECT_FALSE(defaults.boolForKey(InstallIdentity::resumeAccessKey));
    EXPECT_TRUE(delegate.state().enabled);
    EXPECT_FALSE(delegate.updates().installing());
    EXPECT_TRUE(delegate.mainWindow().controls().updateButton->isEnabled());
    EXPECT_FALSE(helperStart("install"));
    EXPECT_FALSE(terminated_);
}

// A hash that differs gets one more attempt only when the website has moved on to another release.
TEST_F(UpdateFlowTest, ADifferingArchiveIsRetriedOnceOnlyForANewHash) {
    struct Case {
        const char* name;
        bool newHash;
        int downloads;
    };
    for (const Case& test : {Case{"the same hash", false, 1}, Case{"a new hash", true, 2}}) {
        SCOPED_TRACE(test.name);
        const std::string archive(4096, 'd');
        offer(archive, std::string(64, '1'));
        site().offerUpdateArchive({archive});
        auto& delegate = launch();
        runTask(delegate.updates().refresh(false));
        if (test.newHash) offer(archive, std::string(64, '2'));
        const int before = site().updateDownloadsBegun();
        const size_t attemptsBefore = attempts().size();
        runUpdateNow();
        EXPECT_EQ(site().updateDownloadsBegun() - before, test.downloads);
        EXPECT_EQ(attempts().size() - attemptsBefore, static_cast<size_t>(test.downloads))
            << "each attempt has its own directory";
        EXPECT_EQ(banner(), std::string("Update did not finish: Update bytes differ from the verified release. Try Update "
                                        "now again, or download Vantoro at ") +
                                BuiltInWebsite::address() + "/download.");
        EXPECT_EQ(updateStatus(), "Update did not finish. Your installed Vantoro is unchanged.");
        EXPECT_FALSE(helperStart("verify")) << "nothing unverified reaches the helper";
        EXPECT_TRUE(delegate.mainWindow().controls().updateButton->isEnabled());
        closeDelegate();
    }
}

// A press while an install runs does nothing: it asks nothing, leaves the
// window as it is, and starts no second download, work directory or installer.
TEST_F(UpdateFlowTest, OneInstallRunsAtATime) {
    struct Case {
        const char* name;
        std::function<void(AppDelegate&)> firstInstall;
        // A connected browser makes "Update now" ask before it ends the connection.
        bool browserConnected;
    };
    const Case cases[] = {
        {"Update now pressed twice", [](AppDelegate& delegate) { delegate.updates().updateNow(); }, false},
        {"Update now during the check prompt's install", [](AppDelegate& delegate) { delegate.updates().checkForUpdates(); },
         false},
        {"Update now during the check prompt's install, a browser connected",
         [](AppDelegate& delegate) { delegate.updates().checkForUpdates(); }, true},
    };
    // The helper refuses the update: each case ends with the application still running.
    writeFileBytes(home() / "update-helper.verify-status", "1");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string archive(200'000, 'o');
        offer(archive);
        site().offerUpdateArchive({archive});
        auto& delegate = test.browserConnected ? launchWithAccessOn() : launch();
        if (test.browserConnected) connectBrowser(delegate);
        runTask(delegate.updates().refresh(false));
        const int downloadsBefore = site().updateDownloadsBegun();
        const size_t attemptsBefore = attempts().size();
        test.firstInstall(delegate);
        ASSERT_TRUE(waitUntil([&] { return delegate.updates().installing(); }));
        EXPECT_FALSE(delegate.mainWindow().controls().updateNowButton->isEnabled());
        const std::string shown = banner();
        const size_t asked = alerts_->shown.size();
        // An owner who is asked anyway answers once the first install has
        // ended: the press would then install again.
        alerts_->whileOpen = [&] { waitUntil([&] { return !delegate.updates().installing(); }, std::chrono::seconds(60)); };
        delegate.updates().updateNow();
        alerts_->whileOpen = nullptr;
        EXPECT_EQ(alerts_->shown.size(), asked) << "the press asked: " << alerts_->shown.back().message;
        EXPECT_EQ(banner(), shown) << "the press changed the window";
        ASSERT_TRUE(waitUntil([&] { return updateFinished() && !delegate.updates().installing(); }, std::chrono::seconds(60)));
        EXPECT_EQ(site().updateDownloadsBegun() - downloadsBefore, 1);
        EXPECT_EQ(attempts().size() - attemptsBefore, 1u);
        EXPECT_EQ(installStarts(), 0u);
        EXPECT_TRUE(delegate.mainWindow().controls().updateNowButton->isEnabled());
        closeDelegate();
    }
}

// The reverse order: a check's fetch is in flight when "Update now" starts
// its install, so the check's result finds an install running and prompts
// for no second one.
TEST_F(UpdateFlowTest, ACheckEndingDuringAnUpdateNowInstallPromptsForNoOther) {
    const std::string archive(200'000, 'o');
    offer(archive);
    site().offerUpdateArchive({archive});
    auto& delegate = launch();
    runTask(delegate.updates().refresh(false));
    WebsiteDouble::Reply held{200, offeredUpdatePolicy(site().origin(), archive).dump()};
    held.hold = true;
    site().script("/api/update-policy", held);
    const size_t policyRequests = site().requestCount("/api/update-policy");
    delegate.updates().checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return site().requestCount("/api/update-policy") > policyRequests; }));
    // "Update now" installs until its verification, which waits there.
    writeFileBytes(home() / "update-helper.verify-gate", "");
    delegate.updates().updateNow();
    ASSERT_TRUE(waitUntil([&] { return helperStart("verify").has_value(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(delegate.updates().installing());
    site().releaseHeldReplies();
    ASSERT_TRUE(waitUntil([&] { return !delegate.updates().checking() || !alerts_->shown.empty(); }));
    fs::remove(home() / "update-helper.verify-gate");
    ASSERT_TRUE(
        waitUntil([&] { return terminated_ && !delegate.updates().checking() && updateFinished(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return helperStart("install").has_value(); }));
    EXPECT_TRUE(alerts_->shown.empty());
    EXPECT_EQ(site().updateDownloadsBegun(), 1);
    EXPECT_EQ(attempts().size(), 1u);
    EXPECT_EQ(installStarts(), 1u);
}

// The policy stored while the connected browser's alert was open is the one "Update now" installs,
// and only while it still offers a newer release.
TEST_F(UpdateFlowTest, UpdateNowInstallsThePolicyStoredAfterItsAlert) {
    struct Case {
        const char* name;
        json change;  // what the website's policy says once the alert is open
        bool installs;
    };
    const std::string archive(3000, 'a');
    const std::string newer(3500, 'n');
    const Case cases[] = {
        {"withdrawn", {{"available", false}}, false},
        {"the same version", {{"latestVersion", kInstalledVersion}}, false},
        {"an older version", {{"latestVersion", "0.1.9"}}, false},
        {"a newer version with a new hash",
         {{"latestVersion", "0.1.121"}, {"bytes", newer.size()}, {"sha256", platform::Sha256::hex(newer)}},
         true},
    };
    writeFileBytes(home() / "update-helper.verify-status", "1");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        offer(archive);
        site().offerUpdateArchive({archive});
        auto& delegate = launchWithAccessOn();
        runTask(delegate.updates().refresh(false));
        connectBrowser(delegate);
        const int downloadsBefore = site().updateDownloadsBegun();
        const size_t attemptsBefore = attempts().size();
        alerts_->whileOpen = [&] {
            json policy = offeredUpdatePolicy(site().origin(), archive);
            policy.update(test.change);
            if (!policy.at("available").get<bool>()) policy.erase("latestVersion");
            site().script("/api/update-policy", {200, policy.dump()});
            site().offerUpdateArchive({newer});
            runTask(delegate.updates().refresh(false));
        };
        runUpdateNow();
        alerts_->whileOpen = nullptr;
        ASSERT_EQ(alerts_->shown.back().message, "Update now?");
        if (!test.installs) {
            EXPECT_EQ(site().updateDownloadsBegun(), downloadsBefore);
            EXPECT_EQ(attempts().size(), attemptsBefore);
        } else {
            EXPECT_EQ(site().updateDownloadsBegun() - downloadsBefore, 1);
            const auto work = attempts();
            ASSERT_EQ(work.size(), attemptsBefore + 1);
            const json plan = json::parse(fileBytes(work.back() / "plan.json"));
            EXPECT_EQ(plan.at("newVersion"), "0.1.121");
            EXPECT_EQ(plan.at("sha256"), platform::Sha256::hex(newer));
        }
        closeDelegate();
    }
}

TEST_F(UpdateFlowTest, TheCheckSetsTheTextsAndOnlyTheOwnersCheckPrompts) {
    const std::string archive(100, 'p');
    offer(archive);
    auto& delegate = launch();
    runTask(delegate.updates().refresh(false));
    EXPECT_TRUE(alerts_->shown.empty()) << "a background check never prompts";
    EXPECT_EQ(delegate.mainWindow().controls().updateButton->text(), "Update Vantoro…");

    alerts_->answer = false;
    runTask(delegate.updates().refresh(true));
    ASSERT_EQ(alerts_->shown.size(), 1u);
    EXPECT_EQ(alerts_->shown[0],
              (shell::Alert{"A new Vantoro is ready",
                            "Version 0.1.120 is available. Updating stops the current connection and restarts Vantoro "
                            "with access off. Your pairing and permissions are kept. Choose Later to continue with your "
                            "current version. You will be reminded next time Vantoro opens.",
                            {"Update and restart", "Later"}}));
    EXPECT_FALSE(delegate.updates().checking());
    EXPECT_EQ(site().updateDownloadsBegun(), 0);

    // A required update says so, in the prompt and in the window.
    offer(archive, std::nullopt, kOfferedVersion);
    runTask(delegate.updates().refresh(true));
    ASSERT_EQ(alerts_->shown.size(), 2u);
    EXPECT_EQ(alerts_->shown[1].message, "Update Vantoro to continue");
    EXPECT_NE(alerts_->shown[1].informative.find(" Remote control stays off until this required update is installed."),
              std::string::npos);
    EXPECT_EQ(updateStatus(), "Update required · 0.1.120. Your pairing is kept.");
    EXPECT_EQ(banner().rfind("Update required to connect: 0.1.120 is ready (you have 0.1.119).", 0), 0u) << banner();
    EXPECT_EQ(delegate.mainWindow().controls().enableButton->text(), "Update required");
    EXPECT_FALSE(delegate.mainWindow().controls().enableButton->isEnabled());

    // A failed check keeps the policy and says why.
    site().script("/api/update-policy", {503, "{}"});
    runTask(delegate.updates().refresh(false));
    EXPECT_EQ(updateStatus(), "Could not check or install updates. temporarilyUnavailablePolicy");
    EXPECT_TRUE(delegate.requiredUpdate());
}

TEST_F(UpdateFlowTest, ThePolicyDecidesTheStatusLineTheButtonAndTheBanner) {
    auto& delegate = launch();
    MacUpdatePolicy policy;
    policy.product = "vantoro-mac";
    policy.origin = site().origin();
    policy.minimumVersion = "0.0.0";
    struct Case {
        const char* name;
        bool available;
        std::optional<std::string> latest;
        const char* status;
        const char* button;
        bool banner;
    };
    const Case cases[] = {
        {"nothing offered", false, std::nullopt, "No verified update is available yet.", "Check for updates", false},
        {"the installed version", true, kInstalledVersion, "Vantoro is up to date.", "Check for updates", false},
        {"an older version", true, "0.1.9", "Vantoro is up to date.", "Check for updates", false},
        {"a newer version", true, "0.10.0", "Update available · 0.10.0. Your pairing is kept.", "Update Vantoro…", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        policy.available = test.available;
        policy.latestVersion = test.latest;
        delegate.applyUpdatePolicy(policy);
        EXPECT_EQ(updateStatus(), test.status);
        EXPECT_EQ(delegate.mainWindow().controls().updateButton->text(), test.button);
        EXPECT_EQ(delegate.mainWindow().controls().updateBanner->isVisibleTo(delegate.window()), test.banner);
    }
}

TEST_F(UpdateFlowTest, UpdateNowWithoutAPairingOpensTheTypedWebsitesDownloadPage) {
    IdentityStore::remove();
    auto& delegate = launch();
    MacUpdatePolicy policy{"vantoro-mac", site().origin(), "0.0.0", kOfferedVersion, true, 10, std::string(64, 'a')};
    delegate.applyUpdatePolicy(policy);
    const_cast<QLineEdit&>(delegate.mainWindow().endpoint()).setText("https://example.test");
    runUpdateNow();
    EXPECT_EQ(browser_->opened, std::vector<std::string>{"https://example.test/download"});
    const_cast<QLineEdit&>(delegate.mainWindow().endpoint()).setText("ftp://example.test");
    runUpdateNow();
    EXPECT_EQ(browser_->opened.size(), 1u) << "an address that is no website address opens nothing";
    EXPECT_EQ(site().updateDownloadsBegun(), 0);
}

}  // namespace
}  // namespace vantoro::testing
