#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/NativeFullscreenAutomaticRetirement.h"
#include "native/SpacesRuntime/retirements/TeardownHold.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/storage/PendingRetirementFiles.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "platform/encoding/Sha256.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/spaces/KillPointRows.h"
#include "tests/spaces/PinnedRunFixture.h"
#include "tests/support/CancelledAtNextTurn.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Automatic = NativeFullscreenAutomaticRetirement;
using Case = JournalError::Case;

std::vector<std::string> pendingFilesIn(const std::filesystem::path& run) {
    std::vector<std::string> pending;
    for (const auto& name : namesIn(run)) {
        if (PendingRetirementFiles::isName(name)) pending.push_back(name);
    }
    return pending;
}

// Held display-only runs made by the real writers: the owner process armed
// its private display with a recovery identity for reader 108 on this
// machine, the navigation journal confirmed the source, and the teardown
// journal gave the source up after normalize and ended held. The bundle
// states reader 108 unless a test says otherwise.
class AutomaticRetirementRunTest : public PinnedRunTest {
protected:
    void SetUp() override {
        PinnedRunTest::SetUp();
        if (IsSkipped()) return;
        useReaderBundle("<integer>108</integer>");
    }

    static void reconcileAll(Automatic::Valid valid = [] { return true; }) { runTask(Automatic::reconcileAll(std::move(valid))); }
    static void perform(
        const std::filesystem::path& run, Automatic::Environment environment, Automatic::Valid valid = [] { return true; }) {
        runTask(Automatic::withLocks(run, [&] { return Automatic::perform(run, valid, environment); }));
    }
    static bool receiptExists(const std::filesystem::path& run) {
        return std::filesystem::exists(std::filesystem::symlink_status(run / Automatic::kReceiptName));
    }
};

TEST_F(AutomaticRetirementRunTest, TheHeldRunOfAGoneOwnerIsRetiredOnceAndStaysBoundToItsFiles) {
    const auto run = generate(Held::displayOnly, true);
    const auto empty = NativeSpaceStorage::newRun();  // made, never written: holds nothing
    EXPECT_TRUE(TeardownHold::holds(run));
    EXPECT_FALSE(Automatic::completed(run));
    EXPECT_FALSE(newRunMayTakeWriterLock());

    reconcileAll();

    ASSERT_TRUE(receiptExists(run));
    struct stat status {};
    ASSERT_EQ(::lstat((run / Automatic::kReceiptName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    const std::string bytes = readAll(run / Automatic::kReceiptName);
    EXPECT_EQ(bytes, ReceiptFiles::encode(nlohmann::ordered_json::parse(bytes))) << "compact, keys sorted";
    const auto receipt = FullscreenRetirementReceipt::fromJson(nlohmann::json::parse(bytes));
    EXPECT_EQ(receipt.reviewerPID, ::getpid());
    EXPECT_EQ(receipt.reads.size(), 2u);
    EXPECT_EQ(receipt.foreground->pid, player());
    EXPECT_EQ(receipt.reviewerManifest, readAll(std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json"));
    EXPECT_TRUE(Automatic::completed(run));
    EXPECT_FALSE(TeardownHold::holds(run));
    EXPECT_TRUE(pendingFilesIn(run).empty());
    EXPECT_TRUE(namesIn(empty).empty()) << "the empty run is left as it was";
    EXPECT_TRUE(newRunMayTakeWriterLock());

    reconcileAll();  // already retired: nothing more is written
    EXPECT_EQ(readAll(run / Automatic::kReceiptName), bytes);

    // Once published, the receipt is never replaced: a second publication
    // leaves its pending file and fails; readers still answer from the first.
    EXPECT_EQ(journalErrorOf([&] { Automatic::publish(receipt, run); }), Case::durability);
    EXPECT_EQ(pendingFilesIn(run).size(), 1u);
    EXPECT_EQ(readAll(run / Automatic::kReceiptName), bytes);
    EXPECT_TRUE(Automatic::completed(run));
    reconcileAll();

    // One byte of the run's journal changed afterwards: the receipt no longer
    // vouches for the run, which is an error, never "not retired".
    std::string intents = readAll(run / DurableJournal::kFileName);
    intents[intents.find("\"dispatchArmed\":true") + 16] = 'T';
    writeFile(run / DurableJournal::kFileName, intents);
    EXPECT_ANY_THROW(Automatic::completed(run));
    EXPECT_ANY_THROW(reconcileAll());
}

// The receipt was published whole before: a regression row. Killed at every
// call of its publication, the run holds as before or is retired; the only
// other name a kill may leave is the pending file, which every reader admits.
TEST_F(AutomaticRetirementRunTest, AKilledPublicationLeavesTheRunHeldOrRetired) {
    const auto run = generate(Held::displayOnly, true);
    reconcileAll();
    const std::string bytes = readAll(run / Automatic::kReceiptName);
    const auto receipt = FullscreenRetirementReceipt::fromJson(nlohmann::json::parse(bytes));
    killAtEveryCall({
        "native-fullscreen-automatic-retirement.json",
        [&] {
            std::filesystem::remove(run / Automatic::kReceiptName);
            for (const auto& name : pendingFilesIn(run)) std::filesystem::remove(run / name);
        },
        [&] { Automatic::publish(receipt, run); },
        [&] { return run; },
        [&] {
            const std::string stored = receiptExists(run) ? ReceiptFiles::readStable(run / Automatic::kReceiptName) : "absent";
            return stored + " retired:" + (Automatic::completed(run) ? "yes" : "no") +
                   " teardown:" + (TeardownHold::holds(run) ? "holds" : "free") + runRecoveryHolds(run);
        },
        {},
        &PendingRetirementFiles::isName,
    });
}

TEST_F(AutomaticRetirementRunTest, AnOwnerStillRunningKeepsTheRunHeld) {
    const auto run = generate(Held::displayOnly, true, Owner::stopped);
    EXPECT_EQ(journalErrorOf([&] { reconcileAll(); }), Case::invalidProof);
    EXPECT_FALSE(receiptExists(run));
    EXPECT_TRUE(pendingFilesIn(run).empty());
    EXPECT_TRUE(TeardownHold::holds(run));
}

TEST_F(AutomaticRetirementRunTest, ABusyEffectLockIsUnresolvedAtOnce) {
    const auto run = generate(Held::displayOnly, true);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = ::open((root() / RunPaths::kEffectLockName).c_str(), O_RDWR | O_NOFOLLOW);
        const char locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        [[maybe_unused]] const auto written = ::write(ready[1], &locked, 1);
        ::pause();
        ::_exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(locked, 'y');
    EXPECT_EQ(journalErrorOf([&] { reconcileAll(); }), Case::unresolved);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(receiptExists(run));

    // The run's own lock file is never made by the retirement.
    std::filesystem::remove(run / RunWriterLock::kFileName);
    EXPECT_EQ(journalErrorOf([&] { reconcileAll(); }), Case::unsafeStorage);
    EXPECT_FALSE(receiptExists(run));
}

TEST_F(AutomaticRetirementRunTest, EveryGateOfTheAttemptRefusesWithoutWriting) {
    const auto run = generate(Held::displayOnly, true);
    using Edit = std::function<void(Automatic::Environment&, bool& valid)>;
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"reader 107", [](auto& environment, bool&) { environment.reader = 107; }},
        {"another host", [](auto& environment, bool&) { environment.hostUUID = "00000000-0000-4000-8000-000000000001"; }},
        {"no birth of the reviewer", [](auto& environment, bool&) { environment.reviewerBirth = 0; }},
        {"a manifest that is not the signed one", [](auto& environment, bool&) { environment.manifest += " "; }},
        {"the capture no longer idle during the pause",
         [](auto& environment, bool& valid) {
             environment.pause = [&valid]() -> QCoro::Task<void> {
                 valid = false;
                 co_return;
             };
         }},
        {"the deadline passed during the pause",
         [](auto& environment, bool&) {
             environment.pause = []() -> QCoro::Task<void> {
                 co_await platform::Clock::current().pause(std::chrono::milliseconds(12'001));
             };
         }},
        {"another app in front after the first observation",
         [](auto& environment, bool&) {
             auto samples = std::make_shared<int>(0);
             const auto live = environment.foreground;
             environment.foreground = [samples, live](uint32_t display) {
                 auto front = live(display);
                 if (++*samples > 2) front.pid += 1;
                 return front;
             };
         }},
        {"a second observation of another state",
         [](auto& environment, bool&) {
             auto reads = std::make_shared<int>(0);
             const auto live = environment.observe;
             environment.observe = [reads, live](const Automatic::Context& run, const std::string& uuid,
                                                 const Automatic::Foreground& frozen) {
                 auto read = live(run, uuid, frozen);
                 if (++*reads == 2) read.physical.current += 1;
                 return read;
             };
         }},
    };
    for (const auto& c : cases) {
        auto environment = Automatic::liveEnvironment();
        bool valid = true;
        c.edit(environment, valid);
        EXPECT_EQ(journalErrorOf([&] { perform(run, environment, [&] { return valid; }); }), Case::invalidProof) << c.what;
        EXPECT_FALSE(receiptExists(run)) << c.what;
    }
    perform(run, Automatic::liveEnvironment());
    EXPECT_TRUE(Automatic::completed(run));
}

TEST_F(AutomaticRetirementRunTest, ACancelledPauseWritesNothingAndReleasesTheLocks) {
    const auto run = generate(Held::displayOnly, true);
    EXPECT_THROW(perform(run, Automatic::liveEnvironment(cancelledAtNextTurn())), platform::CancellationError);
    EXPECT_FALSE(receiptExists(run));
    EXPECT_FALSE(Automatic::completed(run));
    perform(run, Automatic::liveEnvironment());
    EXPECT_TRUE(Automatic::completed(run)) << "both locks were released";
}

TEST_F(AutomaticRetirementRunTest, TheScanVisitsOnlyRetirableRunsAndStopsAtAnUnreadableOne) {
    // Another reader version with no retirable run present: nothing to do.
    useReaderBundle("<integer>107</integer>");
    const auto returning = generate(Held::normalizeUnknown, true);  // its cleanup returns the source
    reconcileAll();
    EXPECT_FALSE(receiptExists(returning));
    EXPECT_EQ(journalErrorOf([&] { reconcileAll([] { return false; }); }), Case::invalidProof);

    // An "intents.json" that is present but unsafe ends the call.
    const auto unreadable = NativeSpaceStorage::newRun();
    writeFile(unreadable / DurableJournal::kFileName, "{}", 0640);
    EXPECT_EQ(journalErrorOf([&] { reconcileAll(); }), Case::unsafeStorage);
    std::filesystem::remove_all(unreadable);

    writeFile(root() / "stray", "");
    EXPECT_EQ(journalErrorOf([&] { reconcileAll(); }), Case::unsafeStorage);
}

TEST_F(AutomaticRetirementRunTest, TheBuiltManifestIsTheSignedOne) {
    const auto manifest = std::filesystem::path(testBundle()) / "Contents/Resources/release-source.json";
    const std::string bytes = readAll(manifest);
    EXPECT_NO_THROW(Automatic::validateManifest(bytes));
    EXPECT_EQ(Automatic::signedManifestSnapshot(manifest, platform::Sha256::hex(bytes)), bytes);
    EXPECT_EQ(journalErrorOf([&] { Automatic::signedManifestSnapshot(manifest, std::string(64, '0')); }), Case::invalidProof);
    std::filesystem::create_symlink(manifest, home() / "linked.json");
    EXPECT_EQ(journalErrorOf([&] { Automatic::signedManifestSnapshot(home() / "linked.json", platform::Sha256::hex(bytes)); }),
              Case::unsafeStorage);
    writeFile(home() / "empty.json", "");
    EXPECT_EQ(journalErrorOf([&] { Automatic::signedManifestSnapshot(home() / "empty.json", platform::Sha256::hex("")); }),
              Case::unsafeStorage);
}

}  // namespace
