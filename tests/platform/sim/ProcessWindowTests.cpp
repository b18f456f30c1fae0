#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process/LinuxProcessTable.h"
#include "platform/mac/OwnWindow.h"
#include "platform/mac/WindowServer.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/platform/sim/BuiltInDisplay.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro::sim;
namespace OwnWindow = vantoro::platform::OwnWindow;
using vantoro::platform::Rect;
using vantoro::testing::kBuiltIn;

namespace {

class ProcessWindowTest : public vantoro::testing::VantoroTest {
protected:
    SimState machine() const { return simulatedMac().read(); }

    // Every ordinary desktop the built-in display shows.
    std::set<uint64_t> desktops() const {
        const SimState state = machine();
        std::set<uint64_t> ids;
        for (const auto& space : state.shownSpaces(*state.display(kBuiltIn))) {
            if (space.type == SpaceType::ordinary) ids.insert(space.id);
        }
        return ids;
    }

    // The built-in display with a second desktop and a fullscreen Space.
    std::pair<uint64_t, uint64_t> addSpaces() const {
        return simulatedMac().transact([](SimState& state) {
            return std::pair{state.addSpace(kBuiltIn, SpaceType::ordinary), state.addSpace(kBuiltIn, SpaceType::fullscreen)};
        });
    }
};

TEST_F(ProcessWindowTest, AWindowThatJoinsAllSpacesIsOnEveryDesktopOfItsDisplayWithItsTagBit) {
    const auto [second, fullscreen] = addSpaces();
    const uint64_t first = machine().display(kBuiltIn)->currentSpace;
    const auto number = OwnWindow::open(kBuiltIn, Rect{40, 60, 240, 160}, "check");
    ASSERT_TRUE(number);
    const Window opened = *machine().window(*number);
    EXPECT_EQ(opened.ownerPid, ::getpid());
    EXPECT_EQ(opened.ownerBirth, vantoro::platform::LinuxProcessTable().info(::getpid())->birth);
    EXPECT_EQ(opened.spaces, std::set<uint64_t>{first});
    EXPECT_EQ(machine().windows.front().number, *number);

    ASSERT_TRUE(OwnWindow::setCanJoinAllSpaces(*number, true));
    EXPECT_EQ(OwnWindow::canJoinAllSpaces(*number), true);
    EXPECT_EQ(machine().window(*number)->spaces, desktops());
    EXPECT_TRUE(desktops().count(second) && !desktops().count(fullscreen));
    EXPECT_EQ(machine().window(*number)->tags & kJoinsAllSpacesTag, kJoinsAllSpacesTag);
    // A desktop added later shows it too; a fullscreen Space never does.
    const uint64_t third = simulatedMac().transact([](SimState& state) { return state.addSpace(kBuiltIn, SpaceType::ordinary); });
    EXPECT_TRUE(machine().window(*number)->spaces.count(third));
    EXPECT_EQ(machine().window(*number)->spaces, desktops());

    ASSERT_TRUE(OwnWindow::setCanJoinAllSpaces(*number, false));
    EXPECT_EQ(OwnWindow::canJoinAllSpaces(*number), false);
    EXPECT_EQ(machine().window(*number)->spaces, std::set<uint64_t>{first});
    EXPECT_EQ(machine().window(*number)->tags & kJoinsAllSpacesTag, 0u);

    ASSERT_TRUE(OwnWindow::close(*number));
    EXPECT_EQ(machine().window(*number), nullptr);
    EXPECT_FALSE(OwnWindow::close(*number));
}

TEST_F(ProcessWindowTest, OnlyTheOwnerChangesItsWindowAndFaultsRefuse) {
    const uint32_t foreign = simulatedMac().transact([](SimState& state) {
        const int32_t pid = state.addApp(RunningApp{.bundleIdentifier = "com.example.notes", .name = "Notes"});
        return state.addWindow(Window{.ownerPid = pid, .frame = {0, 0, 100, 100}});
    });
    EXPECT_FALSE(OwnWindow::setCanJoinAllSpaces(foreign, true));
    EXPECT_FALSE(OwnWindow::canJoinAllSpaces(foreign));
    EXPECT_FALSE(OwnWindow::close(foreign));
    EXPECT_FALSE(OwnWindow::open(99, Rect{0, 0, 10, 10}, "nowhere"));

    simulatedMac().transact([](SimState& state) { state.addFault(FaultRule{.operation = "ownWindowCollection"}); });
    const auto number = OwnWindow::open(kBuiltIn, Rect{0, 0, 10, 10}, "check");
    ASSERT_TRUE(number);
    EXPECT_FALSE(OwnWindow::setCanJoinAllSpaces(*number, true));
    EXPECT_EQ(OwnWindow::canJoinAllSpaces(*number), false);
}

TEST_F(ProcessWindowTest, TheWindowServerDropsTheWindowsOfAnEndedProcess) {
    const auto self = vantoro::platform::LinuxProcessTable().info(::getpid());
    ASSERT_TRUE(self);
    // One window of this process as it runs, one of an earlier process that had this pid.
    const auto [alive, ended] = simulatedMac().transact([&](SimState& state) {
        Window window{.ownerPid = ::getpid(), .ownerBirth = self->birth, .frame = {0, 0, 10, 10}};
        const uint32_t mine = state.addProcessWindow(window, kBuiltIn);
        window.ownerBirth = self->birth - 1;
        return std::pair{mine, state.addProcessWindow(window, kBuiltIn)};
    });
    EXPECT_NE(machine().window(alive), nullptr);
    EXPECT_EQ(machine().window(ended), nullptr);
    // The window list the application reads does not show it either.
    const auto rows = vantoro::platform::WindowServer::copyWindowInfo(vantoro::platform::WindowServer::kListAll, 0);
    ASSERT_TRUE(rows);
    for (const auto& row : *rows) EXPECT_NE(row["kCGWindowNumber"], ended);
}

}  // namespace
