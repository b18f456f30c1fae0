#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/pairing/AccountStore.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/repair/InstallIdentity.h"
#include "native/App/shell/AppDelegate.h"
#include "platform/encoding/Base64.h"
#include "platform/encoding/P256SigningKey.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/pairing/KeychainTest.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/pairing/WebsiteTest.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/app/shell/pairing/ShiftedWallClock.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/KeyringSession.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using nlohmann::ordered_json;
using platform::Keychain;
using shell::AppDelegate;

constexpr const char* kIdentityService = "com.vantoro.brasko.identity.v1";
constexpr const char* kAccountService = "com.vantoro.brasko.account.v1";

// Answers each alert from a queue (Cancel once it is empty) and records it.
class ScriptedAlerts final : public shell::AlertPresenter {
public:
    bool choosesFirst(QWidget*, const shell::Alert& alert) override {
        asked.push_back(alert);
        if (whileAsked) whileAsked();
        if (answers.empty()) return false;
        const bool first = answers.front();
        answers.pop_front();
        return first;
    }
    std::deque<bool> answers;
    std::vector<shell::Alert> asked;
    // What happens while an alert waits for its answer.
    std::function<void()> whileAsked;
};

// What a widget draws as its text, as assistive technology reads it.
std::string drawnText(QWidget* widget) {
    QAccessibleInterface* view = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return view ? view->text(QAccessible::Name).toStdString() : "(no widget)";
}

// Shows each alert in the real message box; a zero timer posted before it
// opens reads what its two labels draw and cancels it.
class DrawnAlerts final : public shell::AlertPresenter {
public:
    struct Drawn {
        std::string title;
        std::string message;
        std::string informative;
    };
    bool choosesFirst(QWidget* parent, const shell::Alert& alert) override {
        // A zero timer, at its first turn once the box is up: the box is the active modal one
        // (another sheet may be open beside it).
        auto* reader = new QTimer;
        reader->setInterval(0);
        QObject::connect(reader, &QTimer::timeout, reader, [this, reader] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            reader->stop();
            reader->deleteLater();
            drawn.push_back({box->windowTitle().toStdString(), drawnText(box->findChild<QLabel*>("qt_msgbox_label")),
                             drawnText(box->findChild<QLabel*>("qt_msgbox_informativelabel"))});
            box->reject();
        });
        reader->start();
        return real_->choosesFirst(parent, alert);
    }
    std::vector<Drawn> drawn;

private:
    std::shared_ptr<shell::AlertPresenter> real_ = shell::AlertPresenter::messageBox();
};

// A headless application with both permissions, the website double as its
// website and the helper double as its helper, on the system clock (the
// website takes real time); the keychain is this process's private keyring.
class PairingFlowTest : public WebsiteTest {
protected:
    void SetUp() override {
        WebsiteTest::SetUp();
        // The window's connection field starts at the built-in website, which
        // a launch without a pairing asks for its update policy.
        setEnvironment("VANTORO_TEST_WEBSITE", site().origin());
        KeyringSession::shared();
        removeApplicationItems();
        helper_ = std::make_unique<HelperDouble>(home() / "bundle" / "Vantoro.app", "0.1.119");
        setEnvironment("VANTORO_MAIN_BUNDLE", helper_->bundle().string());
        simulatedMac().transact([](sim::SimState& state) {
            state.permissions.screenRecording = true;
            state.permissions.accessibility = true;
        });
    }

    void TearDown() override {
        Keychain::injectFaultForTesting(Keychain::Operation::write, std::nullopt);
        Keychain::injectFaultForTesting(Keychain::Operation::remove, std::nullopt);
        close();
        removeApplicationItems();
        WebsiteTest::TearDown();
    }

    // Stops the launched delegate's access and destroys it once nothing it began still runs.
    void close() {
        if (!delegate_) return;
        waitUntil([&] { return !delegate_->pairingApproval().running(); });
        delegate_->stopAccessForLocalTransition();
        // A Start's queued work runs, finds access off and ends; what it asked the website ends too, and
        // so does a diagnostics report on its way, whose request would otherwise outlive the process.
        EXPECT_TRUE(waitUntil([&] { return delegateTasksFinished(*delegate_) && websiteRequestsEnded(); }))
            << "a task or website request of the delegate never ended";
        delegate_.reset();
    }

    AppDelegate& launch() {
        auto services = shell::ShellServices::forApplication(nullptr);
        services.localAudio = std::make_shared<SilentAudio>();
        services.alerts = presenter_;
        delegate_ = std::make_unique<AppDelegate>(application_, services);
        // Every website request of the Mac goes to the double: the built-in
        // website is the double (SetUp), and so is the one the pairing card names.
        delegate_->mainWindow().controls().pairingWebsite->setText(QString::fromStdString(site().origin()));
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }

    // A pairing the website double knows, saved with a binding of the
    // account its plain setup links belong to, with the details the double
    // reports for it; the remembered choice is Stop.
    HostConfiguration savePairing(const std::function<void(HostConfiguration&)>& change = {}) {
        HostConfiguration pairing = pairWithWebsite(site());
        pairing.OwnerEmail = "owner@example.com";
        pairing.PairedAt = 1.5e12;
        if (change) change(pairing);
        IdentityStore::save(pairing);
        AccountStore::save(binding("account-1"));
        auto defaults = platform::UserDefaults::standard();
        EXPECT_TRUE(AccessIntentPreference::set(false, pairing, defaults));
        return pairing;
    }
    // A binding whose link the double started, so that it accepts the link's packets.
    AccountBinding binding(const std::string& account) {
        const auto linkKey = platform::P256SigningKey::generate();
        const auto started = post("api/device/host-link-start",
                                  {{"linkKey", platform::Base64::encodeURL(linkKey.publicKey().x963Representation())}});
        return {site().origin(),
                started.at("linkId"),
                platform::Base64::encodeURL(linkKey.rawRepresentation()),
                "owner@example.com",
                account,
                1.5e12};
    }
    // A paired launch, once the website's details for the pairing have arrived.
    AppDelegate& launchPaired() {
        auto& delegate = launch();
        EXPECT_TRUE(waitUntil([&] { return site().requestCount("/api/device/info") >= 1; }));
        // The request's task ends once the details are applied.
        EXPECT_TRUE(waitUntil([&] { return delegateTasksFinished(delegate); }));
        return delegate;
    }

    // Pastes a fresh setup link of the double and waits for the pairing to end.
    void pastePairing(AppDelegate& delegate) {
        pasteLink(delegate, site().issueSetupLink(platform::Clock::current().wallMilliseconds()));
    }
    // Pastes `link` and waits for the pairing to end.
    void pasteLink(AppDelegate& delegate, const SetupLinkFactory::Link& link) {
        delegate.mainWindow().controls().code->setText(QString::fromStdString("  " + link.text + "\n"));
        delegate.pair();
        EXPECT_TRUE(delegate.pairingApproval().running());
        EXPECT_TRUE(waitUntil([&] { return !delegate.pairingApproval().running(); }));
    }

    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        return testing::waitUntil(done, limit);
    }
    // The verified signed requests to `path`. A request is sent by a task of
    // its own, so this waits for the first one (on a busy machine it can take
    // longer than any fixed pause), then lets any repeat arrive before counting.
    size_t signedCount(const std::string& path, const std::string& deviceId) {
        waitUntil([&] { return verifiedCount(path, deviceId) > 0; }, std::chrono::seconds(10));
        waitUntil([&] { return verifiedCount(path, deviceId) > 1; }, std::chrono::milliseconds(500));
        return verifiedCount(path, deviceId);
    }
    size_t verifiedCount(const std::string& path, const std::string& deviceId) {
        size_t count = 0;
        for (const auto& verdict : site().signedRequests()) {
            if (verdict.path == path && verdict.deviceId == deviceId && verdict.envelopeVerified) ++count;
        }
        return count;
    }
    std::string status() const { return delegate_->mainWindow().status().text().toStdString(); }
    std::string feedback() const { return delegate_->mainWindow().pairFeedback().text().toStdString(); }
    size_t items(const char* service, const char* account) const { return KeyringSession::shared().itemCount(service, account); }

    shell::SharedApplication application_{[] {}};
    std::shared_ptr<ScriptedAlerts> alerts_ = std::make_shared<ScriptedAlerts>();
    std::shared_ptr<shell::AlertPresenter> presenter_ = alerts_;
    // For a test that installs it; it outlives the delegate's tasks.
    ShiftedWallClock wallClock_;
    std::unique_ptr<HelperDouble> helper_;
    std::unique_ptr<AppDelegate> delegate_;
};

TEST_F(PairingFlowTest, APhoneLinkedThroughTheConnectCardPairsThisMacAndTurnsAccessOn) {
    const WebsiteDouble::PhoneOwner owner{"phone.owner@example.com", std::string(64, 'c')};
    site().approveHostLinks(owner);
    alerts_->answers = {true};
    auto& delegate = launch();
    ASSERT_TRUE(delegate.connectTask()) << "the connect card starts the connect task";

    ASSERT_TRUE(waitUntil([&] { return delegate.pairingApproval().lastApproved(); })) << status() << " / " << feedback();
    EXPECT_TRUE(delegate.state().enabled) << "the pairing ends with Start";
    ASSERT_EQ(alerts_->asked.size(), 1u);
    EXPECT_EQ(alerts_->asked[0].message, "Allow phone.owner@example.com to control this Mac?");
    EXPECT_TRUE(alerts_->asked[0].informative.ends_with("you can stop it at any time."));
    EXPECT_EQ(alerts_->asked[0].buttons, (std::vector<std::string>{"Approve pairing", "Cancel"}));

    const auto saved = IdentityStore::load(true);
    ASSERT_TRUE(saved);
    EXPECT_EQ(delegate.state().config, saved);
    EXPECT_EQ(saved->Endpoint, site().origin());
    EXPECT_EQ(saved->BrowserName, "Owner's phone");
    EXPECT_EQ(saved->OwnerEmail, owner.email);
    const auto account = AccountStore::load(true);
    ASSERT_TRUE(account);
    EXPECT_EQ(delegate.state().account, account);
    EXPECT_EQ(account->Account, owner.account);
    EXPECT_EQ(account->Email, owner.email);
    EXPECT_EQ(account->Endpoint, site().origin());
    EXPECT_TRUE(delegate.pairingApproval().lastApproved());

    EXPECT_GE(site().requestCount("/api/device/host-link-poll"), 1u);
    EXPECT_EQ(site().requestCount("/api/device/register"), 1u);
    bool confirmed = false;
    for (const auto& verdict : site().signedRequests()) {
        if (verdict.path == "/api/device/paired" && verdict.deviceId == saved->DeviceID) {
            confirmed = verdict.envelopeVerified && verdict.approvalVerified == true;
        }
    }
    EXPECT_TRUE(confirmed) << "the paired confirmation carries the signed enrollment approval";
    EXPECT_TRUE(waitUntil([&] { return !delegate.connectTask(); })) << "a saved pairing ends the connect task";
    // The connect task lets the linked phone's binding go once it sees the pairing end.
    EXPECT_FALSE(delegate.pairingApproval().pendingBinding());
    EXPECT_FALSE(delegate.mainWindow().controls().connectQR->hasImage());
}

TEST_F(PairingFlowTest, RemoveAllThenLogOutLeaveNoKeychainItemsAndForgetTheDeviceOnce) {
    const HostConfiguration pairing = savePairing();
    auto& delegate = launchPaired();
    ASSERT_TRUE(delegate.state().config);

    alerts_->answers = {true};
    delegate.forget();
    EXPECT_EQ(alerts_->asked.back().message, "Remove all approved devices?");
    EXPECT_FALSE(delegate.state().config);
    EXPECT_EQ(feedback(), "Pairing removed from this Mac.");
    EXPECT_EQ(items(kIdentityService, "device"), 0u);
    EXPECT_EQ(items(kAccountService, "account"), 1u) << "removing the devices keeps the phone link";
    EXPECT_EQ(signedCount("/api/device/forget", pairing.DeviceID), 1u);
    EXPECT_EQ(site().deviceCount(), 0u);

    alerts_->answers = {true};
    delegate.logOut();
    EXPECT_EQ(alerts_->asked.back().message, "Log out of Vantoro on this Mac?");
    EXPECT_FALSE(delegate.state().account);
    EXPECT_EQ(items(kIdentityService, "device"), 0u);
    EXPECT_EQ(items(kAccountService, "account"), 0u);
    EXPECT_EQ(site().requestCount("/api/device/forget"), 1u) << "a log out without a pairing tells the website nothing";
    EXPECT_TRUE(delegate.state().setupAccess.explicitlyStopped);
    EXPECT_EQ(status(), "Connect the phone, tablet or computer you will control this Mac from.")
        << "the setup steps take the status line over";
}

TEST_F(PairingFlowTest, LogOutForgetsThePairingItWasSignedWithAndCancelKeepsEverything) {
    const HostConfiguration pairing = savePairing();
    auto& delegate = launchPaired();
    alerts_->answers = {false};
    delegate.logOut();
    EXPECT_EQ(delegate.state().config, pairing);
    EXPECT_TRUE(delegate.state().account);
    EXPECT_EQ(items(kIdentityService, "device"), 1u);

    alerts_->answers = {true};
    delegate.logOut();
    EXPECT_FALSE(delegate.state().config);
    EXPECT_FALSE(delegate.state().account);
    EXPECT_EQ(items(kIdentityService, "device"), 0u);
    EXPECT_EQ(items(kAccountService, "account"), 0u);
    EXPECT_EQ(signedCount("/api/device/forget", pairing.DeviceID), 1u);
}

TEST_F(PairingFlowTest, AKeychainThatCannotDeleteKeepsThePairingAndTellsTheWebsiteNothing) {
    const HostConfiguration pairing = savePairing();
    auto& delegate = launchPaired();
    Keychain::injectFaultForTesting(Keychain::Operation::remove, Keychain::Status::failed);

    alerts_->answers = {true};
    delegate.forget();
    EXPECT_EQ(delegate.state().config, pairing);
    EXPECT_EQ(feedback(), AppDelegate::pairingRemovalFailedText);
    EXPECT_EQ(status(), AppDelegate::pairingRemovalFailedText);

    alerts_->answers = {true};
    delegate.logOut();
    EXPECT_EQ(delegate.state().config, pairing);
    EXPECT_TRUE(delegate.state().account);
    EXPECT_NE(status(), "Logged out. Allow access, then connect your phone.");
    EXPECT_EQ(signedCount("/api/device/forget", pairing.DeviceID), 0u);

    Keychain::injectFaultForTesting(Keychain::Operation::remove, std::nullopt);
    EXPECT_EQ(IdentityStore::load(true), pairing) << "the pairing is still saved for the next launch";
}

TEST_F(PairingFlowTest, APastedLinkNeedsALinkedPhoneAndCancelLeavesThePairingAsItWas) {
    auto& delegate = launch();
    delegate.mainWindow().controls().code->setText("https://example/#vantoro-pair-v2=x");
    delegate.pair();
    EXPECT_FALSE(delegate.pairingApproval().running());
    EXPECT_EQ(feedback(), "Connect your phone with the QR code first.");
    EXPECT_EQ(site().requestCount("/api/device/pair-info"), 0u);
    close();

    const HostConfiguration pairing = savePairing();
    auto& paired = launchPaired();
    alerts_->answers = {false};
    pastePairing(paired);
    EXPECT_EQ(feedback(), "Pairing cancelled. Your previous pairing is unchanged.");
    EXPECT_EQ(site().requestCount("/api/device/pair-cancel"), 1u);
    EXPECT_EQ(site().requestCount("/api/device/register"), 1u) << "only the fixture's own registration";
    EXPECT_TRUE(alerts_->asked.back().informative.ends_with("\nThis replaces your currently approved browser."));
    EXPECT_FALSE(paired.pairingApproval().lastApproved());
    EXPECT_EQ(paired.state().config, pairing);
}

TEST_F(PairingFlowTest, TheConsentAlertDrawsTheWebsitesNameAndEmailAsPlainText) {
    struct Case {
        std::string browserName;
        std::string email;
    };
    const std::vector<Case> cases{{"<b>My iPhone</b><!--", "owner@example.com"},
                                  {"Owner's phone", "<a href=https://example.net/>owner@example.com</a>"},
                                  {"<img src=x>", "<img src=x>@example.com"}};
    const HostConfiguration pairing = savePairing();
    auto drawnAlerts = std::make_shared<DrawnAlerts>();
    presenter_ = drawnAlerts;
    auto& delegate = launchPaired();
    for (const Case& phone : cases) {
        SCOPED_TRACE(phone.browserName + " / " + phone.email);
        site().presentPastedLinksAs({phone.email, "account-1", phone.browserName});
        drawnAlerts->drawn.clear();
        pastePairing(delegate);
        ASSERT_EQ(drawnAlerts->drawn.size(), 1u);
        const DrawnAlerts::Drawn& drawn = drawnAlerts->drawn.front();
        EXPECT_EQ(drawn.title, "Vantoro") << "not the program's file name";
        EXPECT_EQ(drawn.message, "Allow " + phone.email + " to control this Mac?");
        EXPECT_TRUE(drawn.informative.starts_with(phone.browserName + " · fingerprint ")) << drawn.informative;
        EXPECT_NE(drawn.informative.find("\n\nOnly approve if this is your own phone, tablet or computer. Approving turns on "
                                         "remote access; you can stop it at any time.\nThis replaces your currently "
                                         "approved browser."),
                  std::string::npos)
            << drawn.informative;
        EXPECT_EQ(feedback(), "Pairing cancelled. Your previous pairing is unchanged.");
    }
    EXPECT_EQ(delegate.state().config, pairing);
}

TEST_F(PairingFlowTest, EveryWindowLabelShowsMarkupFromTheWebsiteAsItIs) {
    const auto labelsDrawingMarkup = [&] {
        std::vector<std::string> wrong;
        for (QLabel* label : delegate_->window()->findChildren<QLabel*>()) {
            // The Tailscale title is the window's own markup, with its text escaped.
            if (label->objectName() == "tailscaleTitle") continue;
            const std::string text = label->text().toStdString();
            if (text.find('<') != std::string::npos && drawnText(label) != text) wrong.push_back(text);
        }
        return wrong;
    };
    const auto labelsHolding = [&](const std::string& part) {
        size_t count = 0;
        for (QLabel* label : delegate_->window()->findChildren<QLabel*>()) {
            if (label->text().toStdString().find(part) != std::string::npos) ++count;
        }
        return count;
    };
    const WebsiteDouble::PhoneOwner owner{"<a href=https://example.net/>x</a>@example.com", std::string(64, 'c'),
                                          "<b>My iPhone</b><!--"};
    site().approveHostLinks(owner);
    alerts_->answers = {true};
    auto& delegate = launch();
    ASSERT_TRUE(waitUntil([&] { return delegate.pairingApproval().lastApproved(); })) << status() << " / " << feedback();
    EXPECT_GE(labelsHolding(owner.browserName), 1u) << "the approved browser's row names it";
    EXPECT_EQ(labelsDrawingMarkup(), std::vector<std::string>{});

    site().script("/api/device/pair-info", {404, R"({"error":"<b>Expired</b><!-- code"})"});
    pastePairing(delegate);
    EXPECT_GE(labelsHolding("<b>Expired</b><!-- code"), 1u) << feedback();
    EXPECT_EQ(labelsDrawingMarkup(), std::vector<std::string>{});
}

TEST_F(PairingFlowTest, AnOfferedBrowserIsAddedToTheDeviceAndItsApprovalVerifies) {
    const HostConfiguration pairing = savePairing();
    site().offerAddBrowser(true);
    auto& delegate = launchPaired();
    alerts_->answers = {true};
    pastePairing(delegate);
    EXPECT_TRUE(alerts_->asked.back().informative.ends_with("\nYour other approved devices stay approved."));
    ASSERT_TRUE(delegate.state().config) << feedback();
    const HostConfiguration& updated = *delegate.state().config;
    EXPECT_EQ(updated.DeviceID, pairing.DeviceID);
    EXPECT_EQ(updated.PrivateKey, pairing.PrivateKey);
    ASSERT_TRUE(updated.ExtraBrowsers);
    ASSERT_EQ(updated.ExtraBrowsers->size(), 1u);
    EXPECT_EQ(updated.ExtraBrowsers->front().Name, "Owner's phone");
    EXPECT_TRUE(updated.ExtraBrowsers->front().EnrollmentApproval);
    EXPECT_EQ(IdentityStore::load(true), updated);
    EXPECT_EQ(feedback(), "Pairing successful · Owner's phone approved.");
    EXPECT_EQ(signedCount("/api/device/add-browser", pairing.DeviceID), 1u);
    bool approved = false;
    for (const auto& verdict : site().signedRequests()) {
        if (verdict.path == "/api/device/paired" && verdict.body.contains("browserKey")) {
            approved = verdict.approvalVerified == true;
        }
    }
    EXPECT_TRUE(approved);
}

TEST_F(PairingFlowTest, AnOfferedAddWithAnUnusableSavedKeyAsksToReplaceAndRegistersANewDevice) {
    const HostConfiguration pairing = savePairing([](HostConfiguration& saved) { saved.PrivateKey = "not a key"; });
    site().offerAddBrowser(true);
    auto& delegate = launch();  // no details request can be signed with that key
    alerts_->answers = {true};
    pastePairing(delegate);
    EXPECT_TRUE(alerts_->asked.back().informative.ends_with("\nThis replaces your currently approved browser."));
    ASSERT_TRUE(delegate.state().config) << feedback();
    EXPECT_NE(delegate.state().config->DeviceID, pairing.DeviceID);
    EXPECT_FALSE(delegate.state().config->ExtraBrowsers);
    EXPECT_EQ(site().requestCount("/api/device/add-browser"), 0u);
    EXPECT_EQ(site().requestCount("/api/device/register"), 2u);
}

TEST_F(PairingFlowTest, ABindingThatCannotBeSavedEndsThePairingWithNothingSaved) {
    // A phone linked just now, not yet saved: the pairing saves its binding first.
    const AccountBinding linked = binding("account-1");
    auto& delegate = launch();
    delegate.pairingApproval().linkPhone(linked);
    Keychain::injectFaultForTesting(Keychain::Operation::write, Keychain::Status::failed);
    alerts_->answers = {true};
    pastePairing(delegate);
    EXPECT_EQ(feedback(), "Pairing not completed: Could not save the Google sign-in in Keychain.");
    EXPECT_FALSE(delegate.state().config);
    EXPECT_FALSE(delegate.state().account);
    EXPECT_FALSE(delegate.pairingApproval().lastApproved());
    Keychain::injectFaultForTesting(Keychain::Operation::write, std::nullopt);
    EXPECT_FALSE(IdentityStore::load(true));
    EXPECT_FALSE(AccountStore::load(true));
    ASSERT_EQ(site().requestCount("/api/device/pair-failed"), 1u) << "the registered device is reported failed";
    EXPECT_FALSE(delegate.state().enabled);
}

TEST_F(PairingFlowTest, DetailsFromTheWebsiteReplaceTheSavedOnesAndAFailedSaveKeepsThem) {
    const HostConfiguration pairing = savePairing([](HostConfiguration& saved) {
        saved.BrowserName = "Phone";
        saved.PairedAt = 1.0e12;
    });
    auto& delegate = launch();
    ASSERT_TRUE(waitUntil([&] { return site().requestCount("/api/device/info") == 1; }));
    // The launch's details request brings the double's details.
    ASSERT_TRUE(waitUntil([&] { return delegate.state().config->BrowserName == "Owner's phone"; }));
    const HostConfiguration current = *delegate.state().config;

    Keychain::injectFaultForTesting(Keychain::Operation::write, Keychain::Status::failed);
    delegate.updateMetadata({{"browserName", "Owner's phone"}, {"ownerEmail", "owner@example.com"}, {"pairedAt", 1.5e12}});
    EXPECT_NE(feedback(), AppDelegate::metadataUnsavedText) << "equal details are not saved again";
    delegate.updateMetadata({{"pairedAt", "1.5e12"}});
    EXPECT_EQ(feedback(), AppDelegate::metadataUnsavedText);
    EXPECT_EQ(delegate.state().config, current);

    Keychain::injectFaultForTesting(Keychain::Operation::write, std::nullopt);
    delegate.updateMetadata(ordered_json::object());
    EXPECT_FALSE(delegate.state().config->BrowserName);
    EXPECT_FALSE(delegate.state().config->OwnerEmail);
    EXPECT_FALSE(delegate.state().config->PairedAt);
    EXPECT_EQ(IdentityStore::load(true), delegate.state().config);
    (void)pairing;
}

TEST_F(PairingFlowTest, RemovingTheFirstOfThreeBrowsersPromotesTheNextAndTellsTheWebsite) {
    const HostConfiguration pairing = savePairing([](HostConfiguration& saved) {
        saved.ExtraBrowsers = std::vector<ApprovedBrowser>{{"B*Second", "Tablet", 1.6e12, std::nullopt},
                                                           {"B*Third", std::nullopt, std::nullopt, std::nullopt}};
    });
    auto& delegate = launchPaired();
    const auto rows = delegate.approvedRowList();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].label, "Browser");
    EXPECT_EQ(rows[2].detail, "fingerprint Unavailable") << "a key that does not decode has no fingerprint";
    EXPECT_TRUE(rows[1].detail.starts_with("Paired ")) << rows[1].detail;
    EXPECT_TRUE(rows[1].detail.ends_with(" · fingerprint Unavailable")) << rows[1].detail;
    EXPECT_EQ(shell::PairingApproval::fingerprint(pairing.BrowserKey).size(), 16u);

    QPushButton first;
    first.setProperty("tag", 0);
    alerts_->answers = {true};
    delegate.removeApprovedRow(first);
    EXPECT_EQ(alerts_->asked.back().informative,
              "It can no longer connect to this Mac. Your other approved devices stay approved.");
    ASSERT_TRUE(delegate.state().config);
    const HostConfiguration& updated = *delegate.state().config;
    EXPECT_EQ(updated.BrowserKey, "B*Second");
    EXPECT_EQ(updated.BrowserName, "Tablet");
    EXPECT_EQ(updated.PairedAt, 1.6e12);
    ASSERT_TRUE(updated.ExtraBrowsers);
    EXPECT_EQ(updated.ExtraBrowsers->size(), 1u);
    EXPECT_EQ(feedback(), "Removed approval for Owner's phone.");
    EXPECT_EQ(IdentityStore::load(true), updated);
    ASSERT_EQ(signedCount("/api/device/remove-browser", pairing.DeviceID), 1u);
    for (const auto& verdict : site().signedRequests()) {
        if (verdict.path == "/api/device/remove-browser") {
            EXPECT_EQ(verdict.body.at("browserKey"), pairing.BrowserKey);
        }
    }

    QPushButton outside;
    outside.setProperty("tag", 2);
    delegate.removeApprovedRow(outside);
    EXPECT_EQ(delegate.state().config, updated) << "a tag outside the rows does nothing";
}

TEST_F(PairingFlowTest, TheConnectCardShowsTheWebsitesCodeAndRetriesAnUnreadableOne) {
    site().script("/api/device/host-link-start", {200, R"({"linkId":"abcdefghijkm","code":"12345"})"});
    auto& delegate = launch();
    const auto& controls = delegate.mainWindow().controls();
    ASSERT_TRUE(waitUntil([&] { return controls.connectStatus->text() == "Brasko returned an unreadable connection code."; }));

    site().script("/api/device/host-link-start", {200, R"({"linkId":"abcdefghijkm","code":"123456","remainingMs":61900})"});
    ASSERT_TRUE(waitUntil([&] { return controls.connectCode->text() == "abc def ghi jkm"; }, std::chrono::seconds(10)));
    EXPECT_EQ(controls.connectLink->text().toStdString(), site().origin().substr(8) + "/#m=abcdefghijkm");
    EXPECT_EQ(controls.connectCountdown->text(), "New code in 1:01");
    EXPECT_EQ(controls.connectStatus->text(), "The first phone you connect links this Mac to its Google account.");
    ASSERT_TRUE(controls.connectQR->hasImage());
    EXPECT_LE(controls.connectQR->image().width(), 220);
    EXPECT_GT(controls.connectQR->image().width(), 110) << "scaled by whole modules towards 220";

    // Cancelled while it polls: the task ends and the card's code goes.
    delegate.cancelPairNewDevice();
    EXPECT_TRUE(delegate.state().setupAccess.pairingDismissed);
    EXPECT_TRUE(waitUntil([&] { return !delegate.connectTask(); }));
    EXPECT_FALSE(controls.connectQR->hasImage());
    EXPECT_EQ(controls.connectCode->text(), "");
    EXPECT_EQ(status(), "Choose Pair new device when you're ready to connect.");
}

// The owner's answer counts only within two minutes of the setup link's
// making. Answered later, neither road's request reaches the website, nothing
// is saved, the approval's Stop holds (access stays off even once Pair new
// device ends), and the connect card says why beside its next code until a
// code is scanned or the card goes. A window that passes while the road's
// request is out reads the same; that request stays sent. Answered in time,
// the road pairs.
TEST_F(PairingFlowTest, AnApprovalAfterTheSetupLinksTwoMinutesSendsNothingAndSaysWhyBesideTheNextCode) {
    enum class Road { firstPairing, addingBrowser };
    // When the link's two minutes pass: not before the answer, while the
    // question waits, or while the road's request is out.
    enum class Answer { inTime, late, lateWhileTheRequestIsOut };
    // Where the setup link comes from: a code the phone scanned, or the setup-link field.
    enum class Link { scanned, pasted };
    // Remote access when the owner chooses Pair new device.
    enum class Access { off, on };
    // What follows a late answer: the next code waits for the phone; a phone
    // scans it whose link is incomplete, or of another account; or the owner
    // cancels Pair new device and chooses it again.
    enum class Then { nextCodeWaits, incompleteScan, otherAccountScan, cancelAndPairAgain };
    struct Row {
        const char* name;
        Road road;
        Answer answer;
        Link link = Link::scanned;
        Access access = Access::off;
        Then then = Then::nextCodeWaits;
    };
    const Row rows[] = {
        {"first pairing, answered in time", Road::firstPairing, Answer::inTime},
        {"first pairing, answered late", Road::firstPairing, Answer::late},
        {"first pairing, the window passing while it registers", Road::firstPairing, Answer::lateWhileTheRequestIsOut},
        {"first pairing, answered late, then an incomplete scan", Road::firstPairing, Answer::late, Link::scanned, Access::off,
         Then::incompleteScan},
        {"adding a browser, answered in time", Road::addingBrowser, Answer::inTime},
        {"adding a browser, answered late", Road::addingBrowser, Answer::late},
        {"adding a browser, the window passing while it adds", Road::addingBrowser, Answer::lateWhileTheRequestIsOut},
        {"adding a browser, answered late, then a scan of another account", Road::addingBrowser, Answer::late, Link::scanned,
         Access::off, Then::otherAccountScan},
        {"adding a browser, answered late, then Pair new device cancelled and chosen again", Road::addingBrowser, Answer::late,
         Link::scanned, Access::off, Then::cancelAndPairAgain},
        {"adding a browser with access on, a pasted link answered late", Road::addingBrowser, Answer::late, Link::pasted,
         Access::on, Then::cancelAndPairAgain},
    };
    const std::string lateLine =
        "Pairing not completed: The approval came too late. Scan the new code and approve within two minutes.";
    // A phone link's account is 64 hexadecimal digits; a saved binding must name the same.
    const WebsiteDouble::PhoneOwner owner{"owner@example.com", std::string(64, 'c')};
    // A pasted link belongs to the same account as the phone's.
    site().presentPastedLinksAs(owner);
    const char* const roadRequests[] = {"/api/device/register", "/api/device/add-browser"};
    platform::Clock::setCurrent(&wallClock_);
    const auto twoMinutesPass = [this] { wallClock_.runAhead(std::chrono::seconds(121)); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wallClock_.runAhead(std::chrono::milliseconds(0));
        std::optional<HostConfiguration> old;
        std::optional<AccountBinding> oldBinding;
        if (row.road == Road::addingBrowser) {
            old = savePairing();
            oldBinding = binding(owner.account);
            AccountStore::save(*oldBinding);
        }
        site().offerAddBrowser(row.road == Road::addingBrowser);
        auto& delegate = old ? launchPaired() : launch();
        if (row.access == Access::on) {
            delegate.enable();
            ASSERT_TRUE(delegate.state().enabled) << status();
        }
        if (old) delegate.pairNewDevice();
        const auto& controls = delegate.mainWindow().controls();
        ASSERT_TRUE(waitUntil([&] { return !controls.connectCode->text().isEmpty(); })) << status();
        const QString firstCode = controls.connectCode->text();
        const std::string whoMayConnect = old ? "Only owner@example.com can connect to this Mac."
                                              : "The first phone you connect links this Mac to its Google account.";
        const size_t registrations = site().requestCount("/api/device/register");
        const size_t additions = site().requestCount("/api/device/add-browser");
        alerts_->asked.clear();
        alerts_->answers = {true};
        alerts_->whileAsked = [&, late = row.answer == Answer::late] {
            if (late) twoMinutesPass();
        };
        const char* roadRequest = roadRequests[row.road == Road::firstPairing ? 0 : 1];
        if (row.answer == Answer::lateWhileTheRequestIsOut) site().whileAnswering(roadRequest, twoMinutesPass);
        if (row.link == Link::scanned) {
            site().approveLatestHostLink(owner);
        } else {
            pastePairing(delegate);
        }

        if (row.answer == Answer::inTime) {
            ASSERT_TRUE(waitUntil([&] { return delegate.pairingApproval().lastApproved(); })) << feedback();
            EXPECT_EQ(site().requestCount("/api/device/register"), registrations + (row.road == Road::firstPairing ? 1 : 0));
            EXPECT_EQ(site().requestCount("/api/device/add-browser"), additions + (row.road == Road::addingBrowser ? 1 : 0));
            ASSERT_TRUE(delegate.state().config);
            EXPECT_NE(delegate.state().config, old);
            EXPECT_EQ(IdentityStore::load(true), delegate.state().config);
            EXPECT_TRUE(waitUntil([&] { return !delegate.connectTask(); })) << "a saved pairing shows no next code";
        } else {
            if (row.link == Link::scanned) {
                ASSERT_TRUE(waitUntil([&] {
                    return !controls.connectCode->text().isEmpty() && controls.connectCode->text() != firstCode;
                })) << feedback();
                EXPECT_EQ(controls.connectStatus->text().toStdString(), lateLine);
                EXPECT_TRUE(controls.connectStatus->isVisibleTo(delegate.window())) << "the line is in the connect card";
            } else {
                EXPECT_EQ(feedback(), lateLine);
            }
            ASSERT_EQ(alerts_->asked.size(), 1u);
            // A request that was out when the window passed is not taken back.
            const size_t sent = row.answer == Answer::lateWhileTheRequestIsOut ? 1 : 0;
            EXPECT_EQ(site().requestCount("/api/device/register"), registrations + (row.road == Road::firstPairing ? sent : 0));
            EXPECT_EQ(site().requestCount("/api/device/add-browser"), additions + (row.road == Road::addingBrowser ? sent : 0));
            EXPECT_EQ(delegate.state().config, old);
            EXPECT_EQ(IdentityStore::load(true), old);
            EXPECT_EQ(AccountStore::load(true), oldBinding);
            EXPECT_FALSE(delegate.pairingApproval().lastApproved());
            EXPECT_FALSE(delegate.state().enabled);
            // The approval stopped access as the owner's Stop does.
            EXPECT_TRUE(delegate.state().setupAccess.explicitlyStopped);
            if (old) EXPECT_EQ(AccessIntentPreference::remembered(*old, platform::UserDefaults::standard()), false);

            switch (row.then) {
                case Then::nextCodeWaits: {
                    // The line stays while the next code waits for the phone.
                    const size_t polls = site().requestCount("/api/device/host-link-poll");
                    ASSERT_TRUE(waitUntil([&] { return site().requestCount("/api/device/host-link-poll") > polls; }));
                    EXPECT_EQ(controls.connectStatus->text().toStdString(), lateLine);
                    break;
                }
                case Then::incompleteScan:
                case Then::otherAccountScan: {
                    // Upper-case digits make no account; lower-case ones of another make another account.
                    const bool incomplete = row.then == Then::incompleteScan;
                    const std::string refusal =
                        incomplete ? "The phone connection was incomplete. Scan the new code."
                                   : "This setup link belongs to a different Google account. Sign in to Brasko with the "
                                     "account linked on this Mac.";
                    const QString scannedCode = controls.connectCode->text();
                    site().approveLatestHostLink({owner.email, std::string(64, incomplete ? 'C' : 'd')});
                    ASSERT_TRUE(waitUntil([&] { return controls.connectStatus->text().toStdString() == refusal; }))
                        << controls.connectStatus->text().toStdString();
                    // The refusal shows for 3 s; the code after it is the scan's, not the late answer's.
                    ASSERT_TRUE(waitUntil(
                        [&] { return !controls.connectCode->text().isEmpty() && controls.connectCode->text() != scannedCode; }));
                    EXPECT_EQ(controls.connectStatus->text().toStdString(), whoMayConnect);
                    break;
                }
                case Then::cancelAndPairAgain:
                    delegate.cancelPairNewDevice();
                    ASSERT_TRUE(waitUntil([&] { return !delegate.connectTask(); }));
                    EXPECT_FALSE(delegate.state().enabled) << "access the owner had on stays off after the approval's Stop";
                    delegate.pairNewDevice();
                    ASSERT_TRUE(waitUntil([&] { return !controls.connectCode->text().isEmpty(); })) << status();
                    EXPECT_EQ(controls.connectStatus->text().toStdString(), whoMayConnect)
                        << "a new connect task starts without the old failure";
                    break;
            }
        }
        alerts_->whileAsked = nullptr;
        site().whileAnswering(roadRequest, nullptr);
        close();
        removeApplicationItems();
    }
}

// Only a passed window reads as a late answer. A registration answer whose
// device id is not of the form an approval names leaves the approval
// unsigned within the window: the owner reads the enrollment error's own
// text, and nothing is saved.
TEST_F(PairingFlowTest, AnApprovalTheWebsitesDeviceIdCannotTakeKeepsItsOwnErrorNotTheLateSentence) {
    auto& delegate = launch();
    delegate.pairingApproval().linkPhone(binding("account-1"));
    const auto link = site().issueSetupLink(platform::Clock::current().wallMilliseconds());
    const ordered_json registered{{"id", "mac_short"}, {"browserKey", link.field("browserKey")}};
    site().script("/api/device/register", {200, registered.dump()});
    alerts_->answers = {true};
    pasteLink(delegate, link);
    EXPECT_EQ(feedback(), "Pairing not completed: The operation could not be completed. (HostEnrollmentError error 0.)");
    EXPECT_EQ(site().requestCount("/api/device/register"), 1u);
    EXPECT_FALSE(delegate.pairingApproval().lastApproved());
    EXPECT_FALSE(delegate.state().config);
    EXPECT_FALSE(IdentityStore::load(true));
    EXPECT_FALSE(AccountStore::load(true));
}

// Every refresh of the window runs the setup access policy: permissions
// granted during setup turn a paired Mac's access on, a new installation is
// offered pairing once, and the owner's remembered Stop is kept.
TEST_F(PairingFlowTest, TheAccessPolicyOffersPairingOnceAndTurnsAccessOnWhenThePermissionsArrive) {
    struct Case {
        const char* name;
        bool paired;
        bool newInstallation;
        std::optional<bool> remembered;
        // The permissions at launch; both are granted before the refresh.
        bool accessibilityAtLaunch;
        const char* phase;  // after the refresh
        bool pairNewMode;
    };
    const Case cases[] = {
        {"paired, accessibility granted after the launch", true, false, std::nullopt, false, "checking", false},
        // Pairing a new device turns access off until the pairing ends.
        {"paired on a new installation: pairing is offered once access is on", true, true, std::nullopt, false, "off", true},
        {"a first install without a pairing", false, true, std::nullopt, true, "off", true},
        {"paired, Stop remembered", true, false, false, false, "off", false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        auto defaults = platform::UserDefaults::standard();
        if (one.paired) {
            const HostConfiguration pairing = savePairing();
            if (one.remembered) {
                ASSERT_TRUE(AccessIntentPreference::set(*one.remembered, pairing, defaults));
            } else {
                defaults.remove(AccessIntentPreference::defaultsKey);
            }
        }
        const auto bundle = platform::BundleInfo::mainURL();
        ASSERT_TRUE(bundle);
        if (one.newInstallation) {
            defaults.remove(InstallIdentity::markerKey);
        } else {
            defaults.setString(InstallIdentity::markerKey, InstallIdentity::marker(*bundle).value_or("installed"));
        }
        simulatedMac().transact([&](sim::SimState& state) { state.permissions.accessibility = one.accessibilityAtLaunch; });
        auto& delegate = one.paired ? launchPaired() : launch();
        EXPECT_FALSE(delegate.state().enabled) << "nothing starts with a permission missing";
        simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = true; });
        delegate.permissionState(AppDelegate::PermissionRead::fresh);
        delegate.refreshUI();
        EXPECT_EQ(delegate.state().phase, one.phase);
        EXPECT_EQ(delegate.state().pairNewMode, one.pairNewMode);
        // The offer is made once: dismissed, the next refresh does not make it again.
        if (one.pairNewMode) {
            EXPECT_TRUE(delegate.state().setupAccess.pairingOffered);
            EXPECT_EQ(delegate.pairingApproval().resumesAccess(), one.paired);
            delegate.cancelPairNewDevice();
            delegate.refreshUI();
            EXPECT_FALSE(delegate.state().pairNewMode);
        }
        // After the owner's Stop the policy takes no action.
        delegate.stop();
        delegate.refreshUI();
        EXPECT_FALSE(delegate.state().enabled);
        EXPECT_FALSE(delegate.state().pairNewMode);
        close();
        removeApplicationItems();
    }
}

}  // namespace
}  // namespace vantoro::testing
