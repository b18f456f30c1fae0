#include <gtest/gtest.h>

#include <chrono>

#include "platform/types/AXError.h"
#include "platform/mac/Accessibility.h"
#include "platform/mac/InputEventMonitor.h"
#include "platform/mac/FrontmostApplication.h"
#include "platform/mac/RunningApplication.h"
#include "platform/sim/Commands.h"
#include "platform/machine/SimError.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

namespace Accessibility = platform::Accessibility;
using platform::AXUIElement;
using platform::AXError::success;
using testing::runTask;

class WindowActionsTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        simulatedMac().transact([&](sim::SimState& state) {
            state.permissions.accessibility = true;
            pid_ = testing::SimScenario::addApp(state, "Editor");
            back_ = testing::SimScenario::addWindow(state, pid_, {state.mainDisplay()->currentSpace});
            front_ = testing::SimScenario::addWindow(state, pid_, {state.mainDisplay()->currentSpace});
            birth_ = state.app(pid_)->birth;
        });
    }
    AXUIElement element(uint32_t window) const { return AXUIElement::window(pid_, birth_, window); }
    sim::Window window(uint32_t number) { return *simulatedMac().read().window(number); }

    int32_t pid_ = 0;
    uint64_t birth_ = 0;
    uint32_t back_ = 0;
    uint32_t front_ = 0;
};

TEST_F(WindowActionsTest, AMinimizedWindowLeavesTheScreenButNotTheAppsWindows) {
    ASSERT_EQ(Accessibility::setAttributeValue(element(front_), "AXMinimized", true), success);
    EXPECT_TRUE(window(front_).minimized);
    EXPECT_FALSE(window(front_).onScreen);
    const auto listed = Accessibility::copyAttributeValue(Accessibility::createApplication(pid_), "AXWindows");
    EXPECT_EQ(std::get<std::vector<AXUIElement>>(listed.value).size(), 2u);
    // The focus passes to the front window still on screen.
    const auto focused = Accessibility::copyAttributeValue(Accessibility::createApplication(pid_), "AXFocusedWindow");
    EXPECT_EQ(std::get<AXUIElement>(focused.value).windowNumber(), back_);

    EXPECT_EQ(Accessibility::setAttributeValue(element(front_), "AXMinimized", 1.0), platform::AXError::illegalArgument);
    ASSERT_EQ(Accessibility::setAttributeValue(element(front_), "AXMinimized", false), success);
    EXPECT_TRUE(window(front_).onScreen);
}

TEST_F(WindowActionsTest, RaiseBringsTheWindowInFrontAndActivationTheApp) {
    EXPECT_EQ(Accessibility::performAction(element(back_), "AXRaise"), success);
    EXPECT_EQ(simulatedMac().read().windows.front().number, back_);
    EXPECT_EQ(Accessibility::performAction(element(back_), "AXPress"), platform::AXError::actionUnsupported);

    ASSERT_NE(platform::FrontmostApplication::current()->pid, pid_);
    ASSERT_TRUE(platform::RunningApplication::withPid(pid_)->activate());
    EXPECT_EQ(platform::FrontmostApplication::current()->pid, pid_);
}

TEST_F(WindowActionsTest, AnElementNamesItsOwnProcessUntilItsWindowIsGone) {
    int32_t pid = 0;
    ASSERT_EQ(Accessibility::getPid(element(front_), pid), success);
    EXPECT_EQ(pid, pid_);
    simulatedMac().transact([&](sim::SimState& state) {
        testing::SimScenario::addFault(state, "axElementPid", sim::FaultEffect::returnValue, pid_ + 7);
        testing::SimScenario::addFault(state, "axElementPid", sim::FaultEffect::fail);
    });
    ASSERT_EQ(Accessibility::getPid(element(front_), pid), success);
    EXPECT_EQ(pid, pid_ + 7);
    EXPECT_EQ(Accessibility::getPid(element(front_), pid), platform::AXError::failure);

    simulatedMac().transact([&](sim::SimState& state) { state.closeWindow(front_); });
    EXPECT_EQ(Accessibility::getPid(element(front_), pid), platform::AXError::invalidUIElement);
    ASSERT_EQ(Accessibility::getPid(Accessibility::createApplication(pid_), pid), success);
    EXPECT_EQ(pid, pid_);
}

TEST_F(WindowActionsTest, AScriptCanBringAnotherAppInFront) {
    ASSERT_NE(platform::FrontmostApplication::current()->pid, pid_);
    simulatedMac().transact([&](sim::SimState& state) { sim::Commands::run(state, {{"command", "activateApp"}, {"pid", pid_}}); });
    const auto front = platform::FrontmostApplication::current();
    EXPECT_EQ(front->pid, pid_);
    EXPECT_EQ(front->executablePath, "/Applications/Editor.app/Contents/MacOS/Editor");
    EXPECT_THROW(simulatedMac().transact([](sim::SimState& state) { sim::Commands::run(state, {{"command", "activateApp"}, {"pid", 1}}); }),
                 sim::SimError);
}

TEST_F(WindowActionsTest, TheInputMonitorReportsEachDragAfterItsStartOnce) {
    const auto drag = [&] {
        simulatedMac().transact([&](sim::SimState& state) {
            sim::Commands::run(state, {{"command", "userDragWindow"},
                                       {"window", front_},
                                       {"frame", {{"x", 10}, {"y", 40}, {"width", 600}, {"height", 400}}}});
        });
    };
    drag();
    int seen = 0;
    {
        platform::InputEventMonitor monitor([&seen] { ++seen; });
        drag();
        drag();
        runTask(clock().pause(std::chrono::milliseconds(100)));
        EXPECT_EQ(seen, 2);
        EXPECT_EQ(window(front_).frame, (platform::Rect{10, 40, 600, 400}));
    }
    drag();
    runTask(clock().pause(std::chrono::milliseconds(100)));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(simulatedMac().read().localInputEvents, 4u);
}

}  // namespace
}  // namespace vantoro
