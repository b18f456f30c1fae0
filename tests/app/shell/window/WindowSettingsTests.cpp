#include <gtest/gtest.h>
#include <QPushButton>

#include "native/App/shell/window/RouteSheetPanel.h"
#include "platform/files/UserDefaults.h"
#include "platform/tasks/PauseEndHooks.h"
#include "tests/app/shell/MainWindowTest.h"

namespace vantoro::testing {
namespace {

constexpr const char* kExplained = "vantoro.localNetworkExplained.v1";

// A closed route sheet deletes itself on a later turn of the event loop.
bool routeSheetsDeleted(const QWidget& window) { return window.findChildren<shell::RouteSheetPanel*>().empty(); }

class RouteSheetTest : public MainWindowTest {
protected:
    std::vector<shell::RouteSheetPanel*> openSheets() const {
        std::vector<shell::RouteSheetPanel*> open;
        for (auto* sheet : delegate_->window()->findChildren<shell::RouteSheetPanel*>()) {
            if (sheet->isVisible()) open.push_back(sheet);
        }
        return open;
    }
    shell::RouteSheetPanel& openSheet() {
        controls().tailscaleLink->click();
        const auto open = openSheets();
        EXPECT_EQ(open.size(), 1u);
        return *open.front();
    }
    QPushButton* button(shell::RouteSheetPanel& sheet, const char* title) {
        for (auto* found : sheet.findChildren<QPushButton*>()) {
            if (found->text() == title) return found;
        }
        ADD_FAILURE() << "no button " << title;
        return nullptr;
    }
    std::vector<QString> checked(const shell::RouteSheetPanel& sheet) const {
        std::vector<QString> on;
        for (const auto& radio : sheet.radios) {
            if (radio->isChecked()) on.push_back(radio->objectName());
        }
        return on;
    }
    std::optional<std::string> stored() const {
        return platform::UserDefaults::standard().stringForKey(ConnectionRoute::defaultsKey);
    }
    QString linkTitle() const { return controls().tailscaleLink->property("plainTitle").toString(); }
};

TEST_F(RouteSheetTest, OnlyADoneWithAChangedChoiceStoresItAndAccessOffStartsNothing) {
    launch();
    EXPECT_EQ(controls().tailscaleLink->accessibleName(), "Tailscale settings");
    EXPECT_EQ(linkTitle(), QString::fromUtf8("   Tailscale  ›   "));

    // "Any network" kept: nothing is written, an absent value stays absent.
    auto& first = openSheet();
    EXPECT_EQ(checked(first), std::vector<QString>{"any"});
    EXPECT_EQ(first.radios.size(), 3u);
    button(first, "Done")->click();
    ASSERT_TRUE(waitUntil([&] { return routeSheetsDeleted(*delegate_->window()); }));
    EXPECT_FALSE(stored().has_value());
    EXPECT_TRUE(openSheets().empty());

    // Cancel after a choice changes nothing, and the next sheet shows the stored route again.
    auto& second = openSheet();
    second.radios[2]->click();
    EXPECT_EQ(checked(second), std::vector<QString>{"tailscale"});
    controls().tailscaleLink->click();
    EXPECT_EQ(openSheets().size(), 1u) << "a second click while the sheet is open is ignored";
    button(second, "Cancel")->click();
    ASSERT_TRUE(waitUntil([&] { return routeSheetsDeleted(*delegate_->window()); }));
    EXPECT_FALSE(stored().has_value());
    auto& third = openSheet();
    EXPECT_EQ(checked(third), std::vector<QString>{"any"});

    third.radios[1]->click();
    third.radios[2]->click();
    EXPECT_EQ(checked(third), std::vector<QString>{"tailscale"}) << "the radios stay exclusive";
    button(third, "Done")->click();
    ASSERT_TRUE(waitUntil([&] { return routeSheetsDeleted(*delegate_->window()); }));
    EXPECT_EQ(stored(), "tailscale");
    EXPECT_EQ(linkTitle(), QString::fromUtf8("   ● Tailscale  ›   "));
    EXPECT_FALSE(delegate_->transport().helperProcess().has_value()) << "access is off: no helper starts";

    // An unknown stored value reads as any, and is replaced only by a different choice.
    platform::UserDefaults::standard().setString(ConnectionRoute::defaultsKey, "Local");
    auto& fourth = openSheet();
    EXPECT_EQ(checked(fourth), std::vector<QString>{"any"});
    button(fourth, "Done")->click();
    EXPECT_EQ(stored(), "Local");
}

class LocalNetworkTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        grantPermissions();
        savePairing();
    }
    void browseMeets(const std::string& state, int32_t error) {
        simulatedMac().transact([&](sim::SimState& mac) { mac.localNetwork = sim::LocalNetworkBrowse{state, error}; });
        platform::PauseEndHooks::run();
    }
    bool explained() const { return platform::UserDefaults::standard().boolForKey(kExplained).value_or(false); }
};

TEST_F(LocalNetworkTest, TheExplanationShowsOnceThenTheProbeFollowsRefusalAndReady) {
    auto& delegate = launch();
    ASSERT_EQ(alerts("localNetworkExplanation").size(), 1u);
    const QMessageBox& alert = *alerts("localNetworkExplanation").front();
    EXPECT_EQ(alert.windowTitle(), "Vantoro");
    EXPECT_EQ(alert.text(), "One quick permission");
    EXPECT_TRUE(alert.informativeText().endsWith(
        "\n\nVantoro only connects to the phone you approved. It doesn't look at your other devices."));
    for (int refresh = 0; refresh < 3; ++refresh) delegate.refreshUI();
    EXPECT_EQ(alerts("localNetworkExplanation").size(), 1u) << "refreshes stack no second alert";
    EXPECT_FALSE(delegate.localNetworkProbe().started());
    EXPECT_FALSE(explained());

    alerts("localNetworkExplanation").front()->buttons().front()->click();
    ASSERT_TRUE(waitUntil([&] { return delegate.localNetworkProbe().started(); }));
    EXPECT_TRUE(explained());
    EXPECT_FALSE(shown(controls().localNetworkCard));

    // The system's refusal shows the card at once; another error changes nothing; ready hides it.
    browseMeets("waiting", -65570);
    EXPECT_TRUE(delegate.localNetworkProbe().refused());
    EXPECT_TRUE(shown(controls().localNetworkCard));
    browseMeets("failed", -65563);
    EXPECT_TRUE(shown(controls().localNetworkCard));
    browseMeets("ready", 0);
    EXPECT_FALSE(shown(controls().localNetworkCard));
    delegate.refreshUI();
    EXPECT_TRUE(alerts("localNetworkExplanation").empty());
}

TEST_F(LocalNetworkTest, AStoredFlagStartsTheProbeWithoutAnyAlert) {
    platform::UserDefaults::standard().setBool(kExplained, true);
    simulatedMac().transact([](sim::SimState& mac) { mac.localNetwork = sim::LocalNetworkBrowse{"waiting", -65570}; });
    auto& delegate = launch();
    EXPECT_TRUE(alerts("localNetworkExplanation").empty());
    EXPECT_TRUE(delegate.localNetworkProbe().started());
    EXPECT_TRUE(shown(controls().localNetworkCard));
}

TEST_F(LocalNetworkTest, AnOpenSheetDefersTheExplanationUntilItCloses) {
    grantPermissions(false, true);
    auto& delegate = launch();
    EXPECT_TRUE(alerts("localNetworkExplanation").empty()) << "setup is not done yet";
    controls().tailscaleLink->click();
    grantPermissions();
    delegate.permissionState(shell::AppDelegate::PermissionRead::fresh);
    delegate.refreshUI();
    EXPECT_TRUE(alerts("localNetworkExplanation").empty());
    delegate.attachedSheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return routeSheetsDeleted(*delegate_->window()); }));
    delegate.refreshUI();
    EXPECT_EQ(alerts("localNetworkExplanation").size(), 1u);
}

}  // namespace
}  // namespace vantoro::testing
