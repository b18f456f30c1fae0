#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "platform/encoding/JsonFields.h"
#include "platform/files/Directories.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;

// Forks a child that runs `work` and exits 0, or 1 when it throws.
pid_t forkRunning(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int status = 0;
    try {
        work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the forked writer failed: %s\n", error.what());
        status = 1;
    }
    ::_exit(status);
}

// The child's exit status once it exits within `limit`; nothing while it still runs then.
std::optional<int> exitWithin(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    if (!waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit)) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void killAndReap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Every durable file of the application is published through the one
// staging folder in Application Support; a process stopped in the middle of
// a publish must stall no other process's writes.
class StoppedPublisherTest : public SpacesRootTest {
protected:
    fs::path staging() const { return platform::Directories::applicationSupport() / SecureStorage::kStagingName; }

    // The names `writer` has staged in the staging folder ("<pid>-<UUID>").
    std::vector<std::string> stagedBy(pid_t writer) const {
        const std::string prefix = std::to_string(writer) + "-";
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(staging())) {
            const auto name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) found.push_back(name);
        }
        return found;
    }

    // A frame intent prepared in `run`'s journal: one commit of it.
    static void commitJournal(const fs::path& run) {
        DurableJournal journal(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        journal.prepareFrame(window(42), 11, Rect{0, 0, 800, 600}, Rect{0, 0, 960, 1080});
    }
};

TEST_F(StoppedPublisherTest, AWriterStoppedInAPublishStallsNoOtherProcessAndItsNameIsClearedAfterItDies) {
    const fs::path stoppedRun = NativeSpaceStorage::newRun();
    const fs::path otherRun = NativeSpaceStorage::newRun();
    const fs::path nextRun = NativeSpaceStorage::newRun();
    const fs::path episode = AudioMuteJournalFiles::root() / "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
    fs::create_directories(episode);
    fs::permissions(episode.parent_path(), fs::perms::owner_all);
    fs::permissions(episode, fs::perms::owner_all);

    // Stopped before its third durable-file call: its file is staged and written, not yet synced.
    const pid_t stopped = forkRunning([&] {
        StopBeforeCall stop(3);
        commitJournal(stoppedRun);
    });
    int status = 0;
    ASSERT_EQ(::waitpid(stopped, &status, WUNTRACED), stopped);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended before its third call";
    EXPECT_EQ(stagedBy(stopped).size(), 1u) << "the stopped writer is inside its publish";

    const pid_t other = forkRunning([&] {
        commitJournal(otherRun);
        platform::JsonFields::OrderedJson receipt;
        receipt["format"] = 1;
        ReceiptFiles::write(receipt, otherRun / "owner-current-arrangement-retirement.json");
        AudioMuteJournalFiles::onceBytes(episode / "session.json", "{}");
    });
    const auto otherEnded = exitWithin(other, std::chrono::seconds(10));
    if (!otherEnded) killAndReap(other);
    EXPECT_EQ(otherEnded, 0) << "another process's journal, receipt or audio-journal write waited for the stopped one";
    EXPECT_TRUE(fs::exists(otherRun / DurableJournal::kFileName));
    EXPECT_TRUE(fs::exists(otherRun / "owner-current-arrangement-retirement.json"));
    EXPECT_TRUE(fs::exists(episode / "session.json"));

    killAndReap(stopped);
    ASSERT_EQ(stagedBy(stopped).size(), 1u) << "a killed writer leaves its staged name";
    // The next process's first publish clears what the dead writer left.
    const pid_t next = forkRunning([&] { commitJournal(nextRun); });
    const auto nextEnded = exitWithin(next, std::chrono::seconds(10));
    if (!nextEnded) killAndReap(next);
    EXPECT_EQ(nextEnded, 0);
    EXPECT_TRUE(stagedBy(stopped).empty());
}

}  // namespace
}  // namespace vantoro::testing
