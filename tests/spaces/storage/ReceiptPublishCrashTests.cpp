#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/BuildPaths.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const std::string kChild = testBinaryDir() + "/tests/doubles/publish-crash-child";
constexpr const char* kReceipt = "census-baseline-1A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json";
constexpr size_t kSize = 4 << 20;

struct StepOutcome {
    const char* step;
    bool published;  // the move to the final name already happened
};

constexpr StepOutcome kSteps[] = {
    {"beforeWrite", false},
    {"fileSync", false},
    {"rename", false},
    {"directorySync", true},
};

// Runs `program` with `arguments` to its end; its exit status, or -1.
int runToExit(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class ReceiptPublishCrashTest : public RunDirectoryTest {
protected:
    std::filesystem::path receipt() const { return run() / kReceipt; }
    std::filesystem::path staging() const { return SecureStorage::stagingFolder(run()); }

    void reset() {
        std::filesystem::remove_all(run());
        std::filesystem::remove_all(staging());
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
    }
    void publish(const std::string& bytes) { SecureStorage::createOnce(receipt(), bytes); }
};

// A publisher killed at any step leaves the run either without the receipt or
// with the whole of it, and never a temporary name in the run; where nothing
// was published the next process's publish succeeds and clears the staging folder.
TEST_F(ReceiptPublishCrashTest, AKilledPublisherLeavesNoReceiptOrTheWholeOne) {
    const std::string bytes(kSize, 'r');
    for (const auto& outcome : kSteps) {
        reset();
        killWhenStopped(kChild, {receipt().string(), outcome.step, std::to_string(kSize)});

        const auto expected = outcome.published ? std::vector<std::string>{kReceipt} : std::vector<std::string>{};
        EXPECT_EQ(entries(), expected) << outcome.step;
        if (outcome.published) {
            EXPECT_EQ(readAll(receipt()), bytes) << outcome.step;
        }
        EXPECT_EQ(namesIn(staging()).size(), outcome.published ? 0u : 1u) << outcome.step;

        if (outcome.published) {
            EXPECT_EQ(journalErrorOf([&] { publish("other"); }), JournalError::Case::recoveryOnly) << outcome.step;
        } else {
            EXPECT_EQ(runToExit(kChild, {receipt().string(), "none", std::to_string(kSize)}), 0) << outcome.step;
        }
        EXPECT_EQ(entries(), std::vector<std::string>{kReceipt}) << outcome.step;
        EXPECT_EQ(readAll(receipt()), bytes) << outcome.step;
        EXPECT_TRUE(namesIn(staging()).empty()) << outcome.step << ": the leftover was not removed";
    }
}

TEST_F(ReceiptPublishCrashTest, APublishNeverReplacesOrFollowsALink) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        JournalError::Case error;
    };
    const auto elsewhere = home() / "elsewhere";
    const Case cases[] = {
        {"an existing receipt", [&] { writeFile(receipt(), "first"); }, JournalError::Case::recoveryOnly},
        {"a link at the name", [&] { std::filesystem::create_symlink(elsewhere, receipt()); }, JournalError::Case::recoveryOnly},
        {"a missing run directory", [&] { std::filesystem::remove_all(run()); }, JournalError::Case::recoveryOnly},
        {"a linked run directory",
         [&] {
             std::filesystem::remove_all(run());
             std::filesystem::create_directory_symlink(elsewhere, run());
         },
         JournalError::Case::recoveryOnly},
        {"a staging folder open to others",
         [&] {
             std::filesystem::create_directory(staging());
             ::chmod(staging().c_str(), 0755);
         },
         JournalError::Case::unsafeStorage},
        {"a linked staging folder", [&] { std::filesystem::create_directory_symlink(elsewhere, staging()); },
         JournalError::Case::unsafeStorage},
    };
    for (const auto& c : cases) {
        reset();
        std::filesystem::remove_all(elsewhere);
        std::filesystem::create_directory(elsewhere);
        ::chmod(elsewhere.c_str(), 0700);
        c.arrange();
        const auto before = std::filesystem::exists(run()) ? entries() : std::vector<std::string>{};
        EXPECT_EQ(journalErrorOf([&] { publish("second"); }), c.error) << c.what;
        if (std::filesystem::is_directory(run())) {
            EXPECT_EQ(entries(), before) << c.what;
        }
        EXPECT_TRUE(namesIn(elsewhere).empty()) << c.what << ": written through a link";
    }
}

TEST_F(ReceiptPublishCrashTest, APublishedReceiptIsPrivateAndTheStagingFolderToo) {
    publish("{\"format\":1}");
    EXPECT_EQ(entries(), std::vector<std::string>{kReceipt});
    EXPECT_EQ(readAll(receipt()), "{\"format\":1}");
    struct stat status {};
    ASSERT_EQ(::stat(receipt().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(staging().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(staging().parent_path(), run().parent_path().parent_path());
}

}  // namespace
