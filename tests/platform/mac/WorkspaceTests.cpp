#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "platform/mac/Workspace.h"
#include "platform/sim/SettingsPane.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using sim::SettingsPane;

namespace {

constexpr const char* kLocalNetworkList = "x-apple.systempreferences:com.apple.preference.security?Privacy_LocalNetwork";
constexpr const char* kScreenRecordingList = "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";

class WorkspaceTest : public VantoroTest {
protected:
    void TearDown() override {
        closePane();
        VantoroTest::TearDown();
    }
    static void closePane() {
        if (auto* pane = SettingsPane::current()) pane->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void pressSpace(SettingsPane& pane) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(&pane, &press);
    }
};

TEST_F(WorkspaceTest, TheLocalNetworkSwitchTakesTheSystemsRefusalAwayAndBack) {
    simulatedMac().transact([](sim::SimState& state) { state.localNetwork = {"waiting", -65570}; });
    ASSERT_TRUE(platform::Workspace::openURL(kLocalNetworkList));
    SettingsPane* pane = SettingsPane::current();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->list(), SettingsPane::List::localNetwork);
    EXPECT_EQ(pane->entry(), "Vantoro") << "the list names the bundle";
    EXPECT_FALSE(pane->switchedOn());

    pressSpace(*pane);
    EXPECT_TRUE(pane->switchedOn());
    EXPECT_EQ(simulatedMac().read().localNetwork, (sim::LocalNetworkBrowse{"ready", 0}));
    pressSpace(*pane);
    EXPECT_EQ(simulatedMac().read().localNetwork, (sim::LocalNetworkBrowse{"waiting", -65570}));

    // Opened again at another list, the one pane shows what the machine says now.
    simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = true; });
    ASSERT_TRUE(platform::Workspace::openURL(kScreenRecordingList));
    EXPECT_EQ(SettingsPane::current(), pane);
    EXPECT_EQ(pane->list(), SettingsPane::List::screenRecording);
    EXPECT_TRUE(pane->switchedOn());
}

TEST_F(WorkspaceTest, OtherSettingsAddressesAndARefusedOpenShowNoPane) {
    EXPECT_FALSE(platform::Workspace::openURL("x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"));
    EXPECT_EQ(SettingsPane::current(), nullptr);

    simulatedMac().transact([](sim::SimState& state) {
        state.addFault({"workspaceOpenURL", 0, 1, sim::FaultEffect::fail, nullptr});
    });
    EXPECT_FALSE(platform::Workspace::openURL(kScreenRecordingList));
    EXPECT_EQ(SettingsPane::current(), nullptr);
    EXPECT_TRUE(platform::Workspace::openURL(kScreenRecordingList)) << "the rule acted once";
}

}  // namespace
