#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/process/LinuxProcessTable.h"
#include "platform/process/ProcessTable.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/VantoroTest.h"
#include "tests/support/WaitUntil.h"

using vantoro::platform::LinuxProcessTable;
using vantoro::platform::ProcessStatus;
using vantoro::platform::ProcessTable;

namespace {

// The table answers simulated pids from this test's simulated Mac.
class ProcessTableTest : public vantoro::testing::VantoroTest {};

// Start time of this process as /proc states it, computed independently:
// btime from /proc/stat plus field 22 of /proc/self/stat in clock ticks.
uint64_t procStartMicroseconds() {
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 3; index <= 22; ++index) fields >> field;
    const uint64_t ticks = std::stoull(field);
    std::ifstream boot("/proc/stat");
    std::string word;
    uint64_t btime = 0;
    while (boot >> word) {
        if (word == "btime") {
            boot >> btime;
            break;
        }
    }
    return btime * 1'000'000ULL + ticks * 1'000'000ULL / static_cast<uint64_t>(sysconf(_SC_CLK_TCK));
}

TEST_F(ProcessTableTest, OwnProcessMatchesProc) {
    auto info = ProcessTable::current().info(getpid());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pid, getpid());
    EXPECT_EQ(info->parentPid, getppid());
    EXPECT_EQ(info->birth, procStartMicroseconds());
    EXPECT_EQ(info->status, ProcessStatus::running);
    EXPECT_EQ(info->realUid, getuid());
    EXPECT_EQ(info->effectiveUid, geteuid());
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(info->executablePath, exe);
    EXPECT_TRUE(ProcessTable::current().isAlive(getpid()));
    const auto mine = ProcessTable::current().pidsOfUser(getuid());
    EXPECT_NE(std::find(mine.begin(), mine.end(), getpid()), mine.end());
}

TEST_F(ProcessTableTest, ChildIsZombieAfterExitAndGoneAfterReaping) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    const uint64_t birth = ProcessTable::current().birth(child);
    // Wait without reaping until the child has exited.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    auto zombie = ProcessTable::current().info(child);
    ASSERT_TRUE(zombie);
    EXPECT_EQ(zombie->status, ProcessStatus::zombie);
    EXPECT_EQ(zombie->birth, birth);
    EXPECT_FALSE(ProcessTable::current().isAlive(child));
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(ProcessTable::current().info(child));
    EXPECT_EQ(ProcessTable::current().birth(child), 0u);
}

// A command name may hold spaces, digits and parentheses: the stat fields
// are read after its last ')', so a name that looks like fields moves none.
TEST_F(ProcessTableTest, AStatEntryReadsPastACommandNameThatLooksLikeFields) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_NAME, "x) R 1 (y");
        for (;;) pause();
    }
    // Renamed and waiting in pause(), read apart from the table: its state
    // after the real name is S, while a misread one would say R.
    const auto pausedUnderItsName = [child] {
        std::ifstream statFile("/proc/" + std::to_string(child) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), {});
        const std::string prefix = std::to_string(child) + " (x) R 1 (y) ";
        return stat.rfind(prefix, 0) == 0 && stat.compare(prefix.size(), 1, "S") == 0;
    };
    const bool renamed = vantoro::testing::waitUntil(pausedUnderItsName, std::chrono::seconds(30));
    const auto entry = LinuxProcessTable::statEntry(child);
    const auto info = ProcessTable::current().info(child);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    ASSERT_TRUE(renamed);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->parentPid, getpid());
    EXPECT_EQ(entry->status, ProcessStatus::sleeping);
    ASSERT_TRUE(info);
    EXPECT_EQ(entry->birth, info->birth);
    EXPECT_GT(entry->birth, LinuxProcessTable::bootTimeMicroseconds());
}

TEST_F(ProcessTableTest, LinuxTableNeverAnswersPidsOutsideLinuxRange) {
    LinuxProcessTable table;
    for (int32_t pid : {0, -1, vantoro::platform::kLargestLinuxPid + 1}) EXPECT_FALSE(table.info(pid)) << pid;
}

TEST_F(ProcessTableTest, SimulatedProcessesComeFromTheSimulatedMac) {
    using vantoro::sim::SimState;
    const auto mac = simulatedMac();
    const SimState state = mac.read();
    auto& table = ProcessTable::current();
    const auto mine = table.pidsOfUser(getuid());
    ASSERT_TRUE(std::is_sorted(mine.begin(), mine.end()));
    for (const auto& app : state.apps) {
        auto info = table.info(app.pid);
        ASSERT_TRUE(info) << app.name;
        EXPECT_EQ(info->birth, app.birth);
        EXPECT_EQ(info->parentPid, 1);
        EXPECT_EQ(info->realUid, getuid());
        EXPECT_EQ(info->effectiveUid, getuid());
        EXPECT_EQ(info->executablePath, app.executablePath);
        EXPECT_EQ(info->status, app.frontmost ? ProcessStatus::running : ProcessStatus::sleeping);
        EXPECT_NE(std::find(mine.begin(), mine.end(), app.pid), mine.end()) << app.name;
    }
    const auto others = table.pidsOfUser(getuid() + 1);
    EXPECT_TRUE(std::none_of(others.begin(), others.end(),
                             [](int32_t pid) { return pid > vantoro::platform::kLargestLinuxPid; }));

    const int32_t ended = state.apps.back().pid;
    const int32_t reborn = state.apps.front().pid;
    clock().advance(std::chrono::seconds(1));
    const uint64_t newBirth = mac.transact([&](SimState& machine) {
        machine.endProcess(ended);
        return machine.rebirthProcess(reborn);
    });
    EXPECT_FALSE(table.info(ended));
    EXPECT_FALSE(table.isAlive(ended));
    EXPECT_EQ(table.birth(ended), 0u);
    const auto after = table.pidsOfUser(getuid());
    EXPECT_EQ(std::find(after.begin(), after.end(), ended), after.end());
    EXPECT_EQ(table.birth(reborn), newBirth);
    EXPECT_GT(newBirth, state.apps.front().birth);
}

}  // namespace
