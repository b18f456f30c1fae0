#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <QPushButton>

#include "native/App/access/AccessIntentPreference.h"
#include "native/App/shell/AppDelegate.h"
#include "native/App/shell/window/RouteSheetPanel.h"
#include "native/App/shell/window/VantoroDesign.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/pairing/WebsitePairing.h"
#include "tests/app/shell/DelegateTasks.h"
#include "tests/app/shell/IdleCapture.h"
#include "tests/app/shell/PairedHelperDoubleTest.h"
#include "tests/app/shell/SilentAudio.h"
#include "tests/app/shell/ViewerSession.h"
#include "tests/app/transport/HelperDouble.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using nlohmann::json;
namespace Design = shell::VantoroDesign;

// A capture whose every step succeeds at once, so a session reaches "connected".
// The window of a Mac paired with the website double, whose helper is the
// helper double, driven through the connection phases by real access and
// the helper's events.
class WindowPhaseTest : public PairedHelperDoubleTest {
protected:
    void SetUp() override {
        PairedHelperDoubleTest::SetUp();
        auto defaults = platform::UserDefaults::standard();
        defaults.setBool("vantoro.localNetworkExplained.v1", true);
    }
    void TearDown() override {
        if (delegate_) {
            delegate_->stopAccessForLocalTransition();
            waitUntil([&] { return delegateTasksFinished(*delegate_); });
            delegate_.reset();
            // Requests the launch made end on the event loop, before the next case or the process does.
            EXPECT_TRUE(waitUntil(websiteRequestsEnded)) << "a website request of the launch never ended";
        }
        PairedHelperDoubleTest::TearDown();
    }

    shell::AppDelegate& launch() {
        delegate_ = std::make_unique<shell::AppDelegate>(
            application_, shell::ShellServices{capture_, std::make_shared<SilentAudio>(), nullptr, nullptr, capture_});
        // The connect card's requests are refused at once instead of going to the real website.
        delegate_->mainWindow().controls().pairingWebsite->setText("http://127.0.0.1:9");
        application_.setDelegate(delegate_.get());
        application_.finishLaunching();
        return *delegate_;
    }
    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return testing::waitUntil(done, limit);
    }
    void helperEmits(const std::vector<std::string>& events, int launch = 0) {
        std::vector<std::string> lines;
        for (const auto& event : events) lines.push_back("emit " + event);
        helper_->script(lines, launch);
    }

    // What the window and the status item show, as the phase table lists it.
    struct Shown {
        std::string heading;
        QColor colour;
        std::string enableTitle;
        bool enableEnabled;
        bool stopEnabled;
        std::string menuStatus;
        std::string menuAccess;
        bool menuAccessEnabled;
        bool indicator;

        bool operator==(const Shown&) const = default;
    };
    Shown shown() const {
        const auto& controls = delegate_->mainWindow().controls();
        return {delegate_->mainWindow().heading().text().toStdString(),
                Design::textColour(delegate_->mainWindow().heading()),
                controls.enableButton->text().toStdString(),
                controls.enableButton->isEnabled(),
                controls.stopButton->isEnabled(),
                delegate_->menuStatus().text().toStdString(),
                delegate_->menuAccess().text().toStdString(),
                delegate_->menuAccess().isEnabled(),
                delegate_->statusItem()->accessIndicatorVisible()};
    }

    shell::SharedApplication application_{[] {}};
    std::shared_ptr<IdleCapture> capture_ = std::make_shared<IdleCapture>();
    std::unique_ptr<shell::AppDelegate> delegate_;
};

TEST_F(WindowPhaseTest, TheWindowAndStatusItemFollowEachPhase) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    auto& delegate = launch();
    const QColor label = Design::labelColour(), green = Design::systemGreen(), orange = Design::systemOrange();
    struct Step {
        const char* name;
        std::function<void()> action;
        Shown expected;
    };
    const std::string on = "Access on · ";
    const std::vector<Step> steps = {
        {"access off", [] {}, {"Access off", label, "Start", true, false, "Access off", "Start remote access", true, false}},
        {"checking",
         [&] { delegate.enable(); },
         {"Checking connection…", label, "Access enabled", false, true, on + "Checking connection…", "Stop remote access", true,
          true}},
        {"ready",
         [&] { ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; })); },
         {"Ready to connect", green, "Access enabled", false, true, on + "Ready to connect", "Stop remote access", true, true}},
        {"connecting",
         [&] {
             delegate.handle(json{{"event", "connecting"}});
         },
         {"Connecting to browser…", label, "Access enabled", false, true, on + "Connecting to browser…", "Stop remote access",
          true, true}},
        {"unavailable",
         [&] {
             delegate.handle(json{{"event", "coordinator-unavailable"}});
         },
         {"Connection unavailable", orange, "Retry connection", true, true, on + "Connection unavailable", "Stop remote access",
          true, true}},
        {"connected",
         [&] {
             delegate.handle(json{{"event", "coordinator-ready"}});
             const int64_t until = platform::Clock::current().wallMilliseconds() + 60'000;
             delegate.handle(
                 json{{"event", "start"}, {"session", kViewerSessionID}, {"offerUntil", until}, {"display", json::object()}});
             ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
         },
         {"Connected · Remote control active", green, "Access enabled", false, true, on + "Connected · Remote control active",
          "Stop remote access", true, true}},
        {"stopped",
         [&] { delegate.stop(); },
         {"Access off", label, "Start", true, false, "Access off", "Start remote access", true, false}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(shown(), step.expected);
        EXPECT_EQ(delegate.statusItem()->icon().toolTip().toStdString(), "Vantoro · " + step.expected.menuStatus);
    }
}

TEST_F(WindowPhaseTest, ASavedRouteRestartsTheListenerOnceWithItAndAConnectedPhoneBlocksTheSheet) {
    helperEmits({R"({"event":"coordinator-ready"})"});
    helperEmits({R"({"event":"coordinator-ready"})"}, 2);
    auto& delegate = launch();
    delegate.enable();
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "ready"; }));
    ASSERT_TRUE(waitUntil([&] { return helper_->configuration(1).has_value(); }));
    EXPECT_EQ(helper_->configuration(1)->value("Route", ""), "any");

    const auto openSheet = [&]() -> shell::RouteSheetPanel& {
        delegate.mainWindow().controls().tailscaleLink->click();
        auto* sheet = qobject_cast<shell::RouteSheetPanel*>(delegate.attachedSheet());
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    };
    const auto done = [](shell::RouteSheetPanel& sheet) {
        for (auto* button : sheet.findChildren<QPushButton*>()) {
            if (button->text() == "Done") return button;
        }
        return static_cast<QPushButton*>(nullptr);
    };
    auto& sheet = openSheet();
    sheet.radios[2]->click();
    done(sheet)->click();
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(ConnectionRoute::defaultsKey), "tailscale");
    ASSERT_TRUE(waitUntil([&] { return helper_->launches() == 2 && delegate.state().phase == "ready"; }));
    ASSERT_TRUE(waitUntil([&] { return helper_->configuration(2).has_value(); }));
    EXPECT_EQ(helper_->configuration(2)->value("Route", ""), "tailscale");
    // A second restart would follow within the one-second restart pause and half a second more.
    EXPECT_FALSE(waitUntil([&] { return helper_->launches() > 2; }, std::chrono::milliseconds(1500)));
    EXPECT_EQ(helper_->launches(), 2) << "one restart for one saved change";

    // With a phone connected the sheet says so, Done is disabled and nothing is stored.
    const int64_t until = platform::Clock::current().wallMilliseconds() + 60'000;
    delegate.handle(json{{"event", "start"}, {"session", kViewerSessionID}, {"offerUntil", until}, {"display", json::object()}});
    ASSERT_TRUE(waitUntil([&] { return delegate.state().phase == "connected"; }));
    auto& blocked = openSheet();
    auto* note = blocked.findChild<QLabel*>("sessionNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(&blocked));
    EXPECT_EQ(note->text(), "Disconnect your phone first to change this.");
    EXPECT_FALSE(done(blocked)->isEnabled());
    blocked.radios[0]->click();
    delegate.saveConnectionRoute(*done(blocked));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(ConnectionRoute::defaultsKey), "tailscale");
    EXPECT_EQ(helper_->launches(), 2);
}

}  // namespace
}  // namespace vantoro::testing
