#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

#include "native/App/repair/InstallIdentity.h"
#include "native/App/repair/SelfRepair.h"
#include "platform/files/UserDefaults.h"
#include "tests/app/repair/RepairFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RefusingAddress.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Empty when the file cannot be read. A /proc file of a process that ends
// meanwhile fails its read with ESRCH, which an istreambuf_iterator would
// throw; the stream's own insertion takes that as an empty read.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

// Parent pid of a process; 0 once it is gone.
pid_t parentOf(pid_t pid) {
    const std::string stat = fileText(fs::path("/proc") / std::to_string(pid) / "stat");
    const auto close = stat.rfind(") ");
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    char state = '?';
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// The real application, started as a child, and every process that carries
// this test's simulated Mac in its environment: all of them are ended when
// the test ends, however it ends. The relaunch shell and the instance it
// starts outlive the first instance; this program, a child subreaper, adopts
// them, so they are reaped here like its own children.
class SelfRepairRelaunchTest : public RepairFixture {
protected:
    void SetUp() override {
        RepairFixture::SetUp();
        // Each instance's update check at launch is refused at once instead of going to the real website.
        setEnvironment("VANTORO_TEST_WEBSITE", unanswered_.origin());
        holdTheRelaunchWait();
    }
    void TearDown() override {
        if (first_.state() != QProcess::NotRunning) {
            first_.kill();
            first_.waitForFinished();
        }
        // One that forked after the look is found by the next one.
        const auto giveUp = Clock::now() + std::chrono::seconds(30);
        std::vector<pid_t> left = ours(false);
        for (; !left.empty() && Clock::now() < giveUp; left = ours(false)) {
            for (const pid_t pid : left) ::kill(pid, SIGKILL);
            for (const pid_t pid : left) reapOnceAdopted(pid);
        }
        EXPECT_TRUE(left.empty()) << "a process of this test could not be ended";
        RepairFixture::TearDown();
    }

    // A killed process of this test whose parent was killed too is this
    // program's once that parent has exited.
    static void reapOnceAdopted(pid_t pid) {
        const pid_t self = ::getpid();
        EXPECT_TRUE(waitFor([&] { return parentOf(pid) == self || parentOf(pid) == 0; }, std::chrono::seconds(10)))
            << "process " << pid << " still under a process of its own";
        if (parentOf(pid) == self) ::waitpid(pid, nullptr, 0);
    }

    // Live processes (not zombies) started under this test's environment, but
    // this one; only the application's program when `applicationOnly`.
    std::vector<pid_t> ours(bool applicationOnly) const {
        const std::string marker = std::string("VANTORO_SIM_STATE=") + std::getenv("VANTORO_SIM_STATE");
        const fs::path program = fs::canonical(fs::path(testBundle()) / "Contents" / "MacOS" / "VantoroMac");
        std::vector<pid_t> found;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = std::stoi(name);
            if (pid == ::getpid()) continue;
            const std::string stat = fileText(entry.path() / "stat");
            const auto state = stat.rfind(") ");
            if (state == std::string::npos || stat[state + 2] == 'Z') continue;
            const std::string environment = fileText(entry.path() / "environ");
            if (environment.find(marker + '\0') == std::string::npos) continue;
            std::error_code error;
            if (applicationOnly && fs::read_symlink(entry.path() / "exe", error) != program) continue;
            found.push_back(pid);
        }
        return found;
    }

    // The relaunch shell finds its `sleep` through PATH, which the application
    // and the shell inherit: first on it, a `sleep` of this test records what
    // it was asked and holds until the test lets it go on to the real one. The
    // test thus reads what the first instance left before the successor can
    // change it, however slow the machine. Abandoned (the test gone), it ends
    // the shell after 60 s rather than start an instance no one ends.
    void holdTheRelaunchWait() {
        const fs::path folder = home() / "held-sleep";
        fs::create_directories(folder);
        std::ofstream(folder / "sleep") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << sleepArguments().string()
                                        << "'\ntries=0\nuntil [ -e '" << sleepRelease().string() << R"(' ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 1200 ]; then
    # Only the shell that started it, not a process given its pid since.
    read -r _ _ _ parent _ < /proc/$$/stat
    [ "$parent" != "$PPID" ] || kill -KILL "$PPID"
    exit 1
  fi
  /bin/sleep 0.05
done
exec /bin/sleep "$@"
)";
        fs::permissions(folder / "sleep", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        setEnvironment("PATH", folder.string() + ":" + (path ? path : "/usr/bin:/bin"));
    }
    // Each `sleep` the relaunch shells asked for, a line each.
    fs::path sleepArguments() const { return home() / "sleep.arguments"; }
    // Lets every held `sleep` go on once it exists.
    fs::path sleepRelease() const { return home() / "sleep.release"; }

    template <typename Condition>
    static bool waitFor(Condition done, std::chrono::seconds limit) {
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    RefusingAddress unanswered_;
    QProcess first_;
};

// A held run that no archive can take (a file stands where the archive
// belongs): the first instance relaunches once it has seen the run on three
// held checks; the instance it starts cannot archive it either and keeps it
// held instead of relaunching again.
TEST_F(SelfRepairRelaunchTest, AnIdleInstanceRelaunchesOnceAndItsSuccessorNeverAgain) {
    heldRun(kHeldRun);
    write(support() / SelfRepair::archiveName, "a file where the archive belongs");
    first_.start(QString::fromStdString(testBundle() + "/Contents/MacOS/VantoroMac"), {});
    ASSERT_TRUE(first_.waitForStarted());
    const pid_t firstPid = static_cast<pid_t>(first_.processId());

    // Held checks at 10, 20 and 30 s.
    ASSERT_TRUE(first_.waitForFinished(90'000));
    EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first_.exitCode(), 0);

    // The shell waits a second before it starts the successor, so that one
    // finds no other instance: while its wait is held, nothing has started.
    ASSERT_TRUE(waitFor([&] { return fileText(sleepArguments()).ends_with('\n'); }, std::chrono::seconds(30)))
        << "the relaunch shell never waited";
    EXPECT_EQ(fileText(sleepArguments()), "1\n") << "the shell waits a second first";
    EXPECT_TRUE(ours(true).empty()) << "the successor started before the shell's wait ended";
    auto defaults = platform::UserDefaults::standard();
    const auto relaunchedAt = defaults.doubleForKey(SelfRepair::relaunchKey);
    ASSERT_TRUE(relaunchedAt);
    EXPECT_EQ(defaults.doubleForKey(InstallIdentity::handoverKey), relaunchedAt);
    EXPECT_EQ(defaults.boolForKey(InstallIdentity::resumeAccessKey), false) << "access was off";
    write(sleepRelease(), "");

    std::vector<pid_t> successors;
    ASSERT_TRUE(waitFor([&] { return !(successors = ours(true)).empty(); }, std::chrono::seconds(30)));
    ASSERT_EQ(successors.size(), 1u);
    EXPECT_NE(successors[0], firstPid);
    EXPECT_EQ(::getsid(successors[0]), successors[0]) << "a session of its own outlives the old one";

    // Its launch repair removed the relaunch key, and the install check the handover.
    ASSERT_TRUE(waitFor([&] { return !platform::UserDefaults::standard().doubleForKey(SelfRepair::relaunchKey); },
                        std::chrono::seconds(30)));
    ASSERT_TRUE(waitFor([&] { return !platform::UserDefaults::standard().doubleForKey(InstallIdentity::handoverKey); },
                        std::chrono::seconds(30)));
    // Three held checks and more pass without a relaunch. A held check leaves
    // nothing behind (the scan only reads Application Support, and a check
    // that keeps the records held writes no key), so no outcome marks the
    // third one: the window is its 30 s from the launch plus 6 s for the
    // launch to reach its watchdog, and it ends early only on a relaunch.
    const auto relaunchedAgain = [&] {
        return ours(true) != successors || platform::UserDefaults::standard().doubleForKey(SelfRepair::relaunchKey);
    };
    EXPECT_FALSE(waitFor(relaunchedAgain, std::chrono::seconds(36)));
    EXPECT_EQ(ours(true), successors);
    EXPECT_FALSE(platform::UserDefaults::standard().doubleForKey(SelfRepair::relaunchKey));
    EXPECT_TRUE(fs::exists(support() / SelfRepair::runRootName / kHeldRun / "intents.json"));
    EXPECT_EQ(fileText(sleepArguments()), "1\n") << "a single relaunch shell";
}

}  // namespace
}  // namespace vantoro::testing
