#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "native/App/diagnostics/RemoteDiagnosticLifecycle.h"
#include "platform/process/ProcessTable.h"
#include "tests/support/FileBytes.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Lifecycle = RemoteDiagnosticLifecycle;
using Outbox = RemoteDiagnosticOutbox;

constexpr const char* kLost = "10000000-0000-4000-8000-000000000001";
constexpr const char* kClean = "10000000-0000-4000-8000-000000000002";
constexpr const char* kAlive = "10000000-0000-4000-8000-000000000003";
constexpr const char* kMine = "10000000-0000-4000-8000-000000000004";

Lifecycle::Marker marker(const std::string& id, int32_t pid, uint64_t birth = 1'700'000'000'000'000) {
    return {id, pid, birth, 1'700'000'000'000, "0.1.119"};
}

// A child process that has exited and been reaped: its pid names nothing now.
int32_t reapedPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

class RemoteDiagnosticLifecycleTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        lifecycle = std::make_unique<Lifecycle>(home() / "lifecycle");
        reports = std::make_unique<Outbox>(home() / "reports");
    }
    fs::path lifecyclePath(const std::string& name) const { return home() / "lifecycle" / name; }

    std::unique_ptr<Lifecycle> lifecycle;
    std::unique_ptr<Outbox> reports;
};

TEST_F(RemoteDiagnosticLifecycleTest, ALostRunIsReportedOnceAndACleanOneNever) {
    const int32_t gone = reapedPid();
    const auto lost = marker(kLost, gone);
    lifecycle->begin(lost);
    lifecycle->begin(marker(kClean, gone));
    lifecycle->finish(marker(kClean, gone));
    // This process, even under a start time of an earlier boot, and a process still running.
    lifecycle->begin(marker(kMine, getpid()));
    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        pause();
        _exit(0);
    }
    lifecycle->begin(marker(kAlive, running, platform::ProcessTable::current().birth(running)));
    for (int scan = 0; scan < 2; ++scan) lifecycle->reportUnclean(*reports, Lifecycle::earlierRunGone);
    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);

    const auto waiting = reports->pending(20);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0], (RemoteDiagnosticIncident{kLost, "unexpected-exit", lost.at, lost.appVersion, {}}));
    EXPECT_EQ(fileBytes(lifecyclePath(Lifecycle::reportedName(kLost))), std::string(R"({"id":")") + kLost + "\"}");
    for (const char* id : {kClean, kMine, kAlive}) EXPECT_FALSE(fs::exists(lifecyclePath(Lifecycle::reportedName(id)))) << id;
    EXPECT_EQ(lifecycle->heldRecords(), 0);
}

TEST_F(RemoteDiagnosticLifecycleTest, UnsoundClosingFilesHoldTheirMarker) {
    lifecycle->begin(marker(kLost, 77));
    std::ofstream(lifecyclePath(Lifecycle::endedName(kLost))) << R"({"id":")" << kClean << "\"}";
    fs::permissions(lifecyclePath(Lifecycle::endedName(kLost)), fs::perms::owner_read | fs::perms::owner_write);
    std::ofstream(lifecyclePath(Lifecycle::startedName(kAlive))) << "{";
    fs::permissions(lifecyclePath(Lifecycle::startedName(kAlive)), fs::perms::owner_read | fs::perms::owner_write);
    lifecycle->reportUnclean(*reports, [](int32_t, uint64_t) { return true; });
    EXPECT_TRUE(reports->pending(20).empty());
    EXPECT_EQ(lifecycle->heldRecords(), 2);
    EXPECT_FALSE(fs::exists(lifecyclePath(Lifecycle::reportedName(kLost))));
}

TEST_F(RemoteDiagnosticLifecycleTest, ARunClosesOnlyTheMarkerItWrote) {
    const auto mine = marker(kLost, 77);
    lifecycle->begin(mine);
    auto other = mine;
    other.at += 1;
    EXPECT_THROW(lifecycle->finish(other), Outbox::Failure);
    EXPECT_FALSE(fs::exists(lifecyclePath(Lifecycle::endedName(kLost))));
    EXPECT_THROW(lifecycle->begin(marker("10000000-0000-4000-8000-00000000000a", 77)), Outbox::Failure);
    EXPECT_THROW(lifecycle->begin(marker(kClean, 0)), Outbox::Failure);
    EXPECT_THROW(lifecycle->begin(marker(kClean, 77, 0)), Outbox::Failure);
    lifecycle->finish(mine);
    EXPECT_TRUE(fs::exists(lifecyclePath(Lifecycle::endedName(kLost))));
}

// Gone: no process with the pid, or one that began at another time. Not
// gone: the process itself, a zombie not yet reaped, an unreadable start.
TEST_F(RemoteDiagnosticLifecycleTest, OnlyTheProcessTableProvesAnOwnerGone) {
    const uint64_t myBirth = platform::ProcessTable::current().birth(getpid());
    ASSERT_NE(myBirth, 0u);
    EXPECT_FALSE(Lifecycle::ownerDefinitelyGone(getpid(), myBirth));
    EXPECT_TRUE(Lifecycle::ownerDefinitelyGone(getpid(), myBirth + 1));
    EXPECT_TRUE(Lifecycle::ownerDefinitelyGone(reapedPid(), 1));

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    const uint64_t childBirth = platform::ProcessTable::current().birth(child);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(Lifecycle::ownerDefinitelyGone(child, childBirth));
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(Lifecycle::ownerDefinitelyGone(child, childBirth));
}

}  // namespace
}  // namespace vantoro::testing
