#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/encoding/Uuid.h"
#include "platform/files/DurableFile.h"
#include "platform/files/DurableFileError.h"
#include "platform/files/KeptStagingFolder.h"
#include "platform/files/StagingFolder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PowerLossFiles.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace DurableFile = platform::DurableFile;
using Step = platform::DurableFileError::Step;
using Call = PowerLossFiles::Call;

namespace {

constexpr const char* kName = "state.json";
constexpr const char* kTemporary = ".state-1";
const std::string kOld = "{\"generation\":1}";
const std::string kNew(20000, 'n');

struct FailedCall {
    Call call;
    Step step;
    bool renamed;  // the new bytes have their name already
};

constexpr FailedCall kFailures[] = {
    {Call::create, Step::create, false},
    {Call::write, Step::write, false},
    {Call::fileSync, Step::fileSync, false},
    {Call::rename, Step::rename, false},
    {Call::directorySync, Step::directorySync, true},
};

class DurableFileTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        folder_ = makePrivate(home() / "folder");
        staging_ = makePrivate(home() / "staging");
    }
    static std::filesystem::path makePrivate(const std::filesystem::path& path) {
        std::filesystem::create_directory(path);
        ::chmod(path.c_str(), 0700);
        return path;
    }
    static std::vector<std::string> names(const std::filesystem::path& folder) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // The target's bytes, or nothing when it is absent.
    std::optional<std::string> target() const {
        if (!std::filesystem::exists(folder_ / kName)) return std::nullopt;
        return fileBytes(folder_ / kName);
    }
    void writeOld() {
        std::filesystem::remove(folder_ / kName);
        DurableFile::replace(folder_, kName, kTemporary, kOld);
    }
    void replaceWithNew() { DurableFile::replace(folder_, kName, kTemporary, kNew); }
    void publishNew(DurableFile::Publish mode = DurableFile::Publish::once) {
        DurableFile::publish(platform::StagingFolder::open(staging_), DurableFile::openDirectory(folder_), kName, kNew, mode);
    }
    // Publishes the new bytes; once they are synced and before the move, the
    // staging folder is written back (as another writer's publish or the
    // system's own writeback may do), so the staged name is durable there.
    void publishWithStagedNameDurable(DurableFile::Publish mode) {
        const auto staging = platform::StagingFolder::open(staging_);
        DurableFile::publish(staging, DurableFile::openDirectory(folder_), kName, kNew, mode, [&](const std::string& step) {
            if (step == "rename") DurableFile::syncDirectory(staging.descriptor());
        });
    }
    // What the target held before a publish of `mode`: nothing for a write-once file, the old bytes for a replacement.
    std::optional<std::string> prepare(DurableFile::Publish mode) {
        if (mode == DurableFile::Publish::once) {
            std::filesystem::remove(folder_ / kName);
            return std::nullopt;
        }
        writeOld();
        return kOld;
    }

    std::filesystem::path folder_;
    std::filesystem::path staging_;
};

nlink_t linksOf(const std::filesystem::path& file) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0) return 0;
    return status.st_nlink;
}

// A process that has ended and been reaped: its pid names no process.
pid_t reapedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Runs `work` in a forked process; its exit status (1 when `work` throws).
int inNewProcess(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        try {
            work();
        } catch (const std::exception&) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

Step failedStep(const std::function<void()>& write) {
    try {
        write();
    } catch (const platform::DurableFileError& error) {
        return error.step();
    }
    ADD_FAILURE() << "the write did not fail";
    return Step::open;
}

TEST_F(DurableFileTest, AFailedStepOfAReplaceIsReportedAndLeavesTheOldFileOrTheNewOne) {
    for (const auto& failure : kFailures) {
        writeOld();
        PowerLossFiles files;
        files.failNext(failure.call, EIO);
        EXPECT_EQ(failedStep([&] { replaceWithNew(); }), failure.step) << static_cast<int>(failure.call);
        EXPECT_EQ(target(), failure.renamed ? kNew : kOld) << static_cast<int>(failure.call);
        EXPECT_EQ(names(folder_), std::vector<std::string>{kName}) << "a temporary file stayed";
    }
}

constexpr DurableFile::Publish kModes[] = {DurableFile::Publish::once, DurableFile::Publish::replace};

TEST_F(DurableFileTest, AFailedStepOfAPublishIsReportedAndLeavesTheFileBeforeOrAfterWithNoOtherName) {
    for (const auto mode : kModes) {
        for (const auto& failure : kFailures) {
            const auto before = prepare(mode);
            PowerLossFiles files;
            files.failNext(failure.call, EIO);
            const auto row = ::testing::Message()
                             << "mode " << static_cast<int>(mode) << ", call " << static_cast<int>(failure.call);
            EXPECT_EQ(failedStep([&] { publishNew(mode); }), failure.step) << row;
            EXPECT_EQ(target(), failure.renamed ? std::optional<std::string>(kNew) : before) << row;
            EXPECT_TRUE(names(staging_).empty()) << "a staged file stayed: " << row;
            EXPECT_LE(names(folder_).size(), 1u) << row;
        }
    }
}

TEST_F(DurableFileTest, AStagedReplacementReplacesButAWriteOnceNameIsNeverReplaced) {
    writeOld();
    EXPECT_EQ(failedStep([&] { publishNew(DurableFile::Publish::once); }), Step::rename);
    EXPECT_EQ(target(), kOld);
    publishNew(DurableFile::Publish::replace);
    EXPECT_EQ(target(), kNew);
    EXPECT_EQ(names(folder_), std::vector<std::string>{kName});
    EXPECT_TRUE(names(staging_).empty());
}

// What publishers that are gone left staged is cleared by a process's first
// publish, and only by its first: a writer that still runs keeps its name.
TEST_F(DurableFileTest, ThePublishClearsWhatADeadPublisherLeftStaged) {
    const auto leave = [&](const std::string& name) {
        auto left = DurableFile::createExclusive(DurableFile::openDirectory(staging_), name, 0600);
        DurableFile::writeAll(left, "half");
    };
    const pid_t gone = reapedProcess();
    const std::string running = std::to_string(::getpid()) + "-" + platform::Uuid::random().string();
    leave(std::to_string(gone) + "-" + platform::Uuid::random().string());
    leave(kName);  // an earlier build staged under the file's own name
    leave(running);
    writeOld();
    const std::string later = std::to_string(gone) + "-" + platform::Uuid::random().string();
    // A new process: its first publish clears, its second does not.
    EXPECT_EQ(inNewProcess([&] {
                  publishNew(DurableFile::Publish::replace);
                  leave(later);
                  publishNew(DurableFile::Publish::replace);
              }),
              0);
    EXPECT_EQ(target(), kNew);
    std::vector<std::string> kept{later, running};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names(staging_), kept);
}

// A power loss before any call of a replace leaves the old file or the new
// one whole, and once the replace has returned, the new one.
TEST_F(DurableFileTest, APowerLossDuringAReplaceKeepsTheOldOrTheNewFileWhole) {
    for (size_t cut = 0;; ++cut) {
        writeOld();
        PowerLossFiles files;
        files.cutPowerBefore(cut);
        const bool completed = files.runUntilPowerCut([&] { replaceWithNew(); });
        files.loseUnsyncedState();
        const auto after = target();
        ASSERT_TRUE(after) << "cut before call " << cut;
        if (completed) {
            EXPECT_EQ(*after, kNew) << "a returned replace was lost";
            break;
        }
        EXPECT_TRUE(*after == kOld || *after == kNew) << "cut before call " << cut << ": " << after->size() << " bytes";
        ASSERT_LT(cut, 10u);
    }
}

TEST_F(DurableFileTest, APowerLossDuringAPublishKeepsTheFileBeforeOrAfterWhole) {
    for (const auto mode : kModes) {
        for (size_t cut = 0;; ++cut) {
            const auto before = prepare(mode);
            PowerLossFiles files;
            files.cutPowerBefore(cut);
            const bool completed = files.runUntilPowerCut([&] { publishNew(mode); });
            files.loseUnsyncedState();
            const auto after = target();
            if (completed) {
                EXPECT_EQ(after, kNew) << "a returned publish was lost";
                break;
            }
            EXPECT_TRUE(after == before || after == kNew)
                << "cut before call " << cut << ": " << (after ? after->size() : 0) << " bytes";
            ASSERT_LT(cut, 10u);
        }
    }
}

// A staged name may be durable in the staging folder before the move (the
// folder is shared, and written back when the system chooses); the move out
// of it must be made durable as well, or a power loss brings the name back
// as a second link to the published file, and readers refuse a file with two
// links.
TEST_F(DurableFileTest, APowerLossLeavesThePublishedFileNoSecondLinkWhenItsStagedNameWasDurable) {
    for (const auto mode : kModes) {
        std::optional<std::string> before;
        cutPowerAtEveryCall(
            [&] {
                before = prepare(mode);
                for (const auto& name : names(staging_)) std::filesystem::remove(staging_ / name);
            },
            [&] { publishWithStagedNameDurable(mode); },
            [&](bool returned) {
                const auto row = ::testing::Message() << "mode " << static_cast<int>(mode) << ", returned " << returned;
                const auto after = target();
                EXPECT_TRUE(after == before || after == kNew) << row << ": " << (after ? after->size() : 0) << " bytes";
                if (after) EXPECT_EQ(linksOf(folder_ / kName), 1u) << row;
                if (!returned) return;
                EXPECT_EQ(after, kNew) << row << ": a returned publish was lost";
                EXPECT_TRUE(names(staging_).empty()) << row << ": a staged name came back";
            });
    }
}

TEST_F(DurableFileTest, AStagingFolderIsMadePrivateAndRefusedWhenShared) {
    const auto made = home() / "made-staging";
    platform::StagingFolder::open(made);
    struct stat status {};
    ASSERT_EQ(::lstat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ::chmod(made.c_str(), 0750);
    EXPECT_EQ(failedStep([&] { platform::StagingFolder::open(made); }), Step::fileType);
    std::filesystem::create_directory_symlink(staging_, home() / "linked-staging");
    EXPECT_EQ(failedStep([&] { platform::StagingFolder::open(home() / "linked-staging"); }), Step::open);
}

// A writer that publishes again and again keeps its staging folder open, yet
// refuses it once it is shared and makes it again once it was removed (a
// publish through the removed one could take no new name).
TEST_F(DurableFileTest, AKeptStagingFolderIsCheckedAtEachUseAndMadeAgainOnceRemoved) {
    const auto folder = home() / "kept-staging";
    platform::KeptStagingFolder kept;
    const int first = kept.use(folder).descriptor().get();
    EXPECT_EQ(kept.use(folder).descriptor().get(), first) << "the kept folder was opened again";
    ::chmod(folder.c_str(), 0750);
    EXPECT_EQ(failedStep([&] { kept.use(folder); }), Step::fileType);
    ::chmod(folder.c_str(), 0700);
    std::filesystem::remove(folder);
    DurableFile::publish(kept.use(folder), DurableFile::openDirectory(folder_), kName, kNew, DurableFile::Publish::replace);
    EXPECT_EQ(fileBytes(folder_ / kName), kNew);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(names(folder).empty());
}

// The model itself: bytes and names that no sync made durable are gone after
// the loss, and what was synced stays.
TEST_F(DurableFileTest, APowerLossDropsWhatNoSyncMadeDurable) {
    writeOld();
    PowerLossFiles files;
    const auto folder = DurableFile::openDirectory(folder_);
    {
        auto unsynced = DurableFile::createExclusive(folder, "unsynced", 0600);
        DurableFile::writeAll(unsynced, "lost");
        auto synced = DurableFile::createExclusive(folder, "synced", 0600);
        DurableFile::writeAll(synced, "kept");
        DurableFile::syncFile(synced);
    }
    DurableFile::syncDirectory(folder);
    DurableFile::rename(folder, "synced", kName);
    files.loseUnsyncedState();
    EXPECT_EQ(names(folder_), (std::vector<std::string>{"state.json", "synced", "unsynced"}));
    EXPECT_EQ(fileBytes(folder_ / "synced"), "kept");
    EXPECT_EQ(fileBytes(folder_ / "unsynced"), "");
    EXPECT_EQ(target(), kOld);
}

// The model: a name a sync made durable comes back after the loss, as a
// second link when its file kept another name.
TEST_F(DurableFileTest, APowerLossBringsBackADurableNameAsASecondLinkToItsFile) {
    PowerLossFiles files;
    const auto staging = DurableFile::openDirectory(staging_);
    const auto folder = DurableFile::openDirectory(folder_);
    {
        auto staged = DurableFile::createExclusive(staging, "staged", 0600);
        DurableFile::writeAll(staged, kNew);
        DurableFile::syncFile(staged);
    }
    DurableFile::syncDirectory(staging);
    DurableFile::renameNoReplace(staging, "staged", folder, kName);
    DurableFile::syncDirectory(folder);
    files.loseUnsyncedState();
    struct stat moved {};
    struct stat back {};
    ASSERT_EQ(::lstat((folder_ / kName).c_str(), &moved), 0);
    ASSERT_EQ(::lstat((staging_ / "staged").c_str(), &back), 0);
    EXPECT_EQ(back.st_ino, moved.st_ino);
    EXPECT_EQ(moved.st_nlink, 2u);
    EXPECT_EQ(target(), kNew);
}

}  // namespace
