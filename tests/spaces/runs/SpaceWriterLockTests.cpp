#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/storage/RunPaths.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/encoding/Sha256.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "tests/spaces/ChildJournalError.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/RunHolds.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

constexpr const char* kIntentID = "0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9";

bool blocked(const std::function<void()>& acquire) {
    try {
        acquire();
    } catch (const NativeSpaceFailure& failure) {
        return failure == NativeSpaceFailure::Case::unknown;
    }
    return false;
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

Ledger preparedLedger() { return ledgerOf({preparedIntent(kIntentID, Command::create(1))}); }

Ledger armedOwnedDisplayLedger() {
    Ledger ledger = ownedDisplayLedger();
    ledger.ownedDisplay->dispatchArmed = true;
    return ledger;
}

class SpaceWriterLockTest : public SpacesRootTest {
protected:
    bool acquireBlocked(const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings) {
        SpaceWriterLock lock;
        const bool refused = blocked([&] { lock.acquire(recovering, allowDirtySiblings); });
        EXPECT_EQ(lock.held(), !refused);
        return refused;
    }
    std::filesystem::path lockFile() const { return root() / ".effect-lock"; }
};

TEST_F(SpaceWriterLockTest, TheRootIsAPrivateDirectoryMadeOnce) {
    EXPECT_EQ(modeOf(root()), 0700u);
    EXPECT_EQ(RunPaths::root(), root());

    std::filesystem::remove(root());
    const auto elsewhere = home() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    std::filesystem::create_directory_symlink(elsewhere, root());
    EXPECT_EQ(journalErrorOf([] { RunPaths::root(); }), JournalError::Case::unsafeStorage);

    std::filesystem::remove(root());
    std::filesystem::create_directory(root());
    ::chmod(root().c_str(), 0750);
    EXPECT_EQ(journalErrorOf([] { RunPaths::root(); }), JournalError::Case::unsafeStorage);
}

TEST_F(SpaceWriterLockTest, OneHolderAtATimeAndNoWaiting) {
    {
        SpaceWriterLock first;
        first.acquire(std::nullopt, false);
        EXPECT_TRUE(first.held());
        EXPECT_EQ(modeOf(lockFile()), 0600u);
        // The lock belongs to the open file, so this process's second object is refused too.
        EXPECT_TRUE(acquireBlocked(std::nullopt, false));
    }
    EXPECT_FALSE(acquireBlocked(std::nullopt, false));
    EXPECT_EQ(namesIn(root()), std::vector<std::string>{".effect-lock"});
}

TEST_F(SpaceWriterLockTest, AnUnsafeLockFileStaysRefused) {
    writeFile(lockFile(), "", 0644);
    EXPECT_TRUE(acquireBlocked(std::nullopt, false));
    EXPECT_TRUE(acquireBlocked(std::nullopt, false));
    EXPECT_EQ(modeOf(lockFile()), 0644u);

    std::filesystem::remove(lockFile());
    std::filesystem::create_symlink(home() / "target", lockFile());
    SpaceWriterLock lock;
    EXPECT_EQ(journalErrorOf([&] { lock.acquire(std::nullopt, false); }), JournalError::Case::unsafeStorage);
}

// The scan holds ".effect-lock" while it reads every run, so a FIFO where a
// sibling keeps a journal must be refused at once, never waited on.
TEST_F(SpaceWriterLockTest, AFifoInASiblingRunIsRefusedWithoutWaiting) {
    for (const char* name :
         {DurableJournal::kFileName, NativeFullscreenTeardownJournal::kFileName, FullscreenNavigationJournal::kNavigationFile}) {
        const auto sibling = NativeSpaceStorage::newRun();
        ASSERT_EQ(::mkfifo((sibling / name).c_str(), 0600), 0);
        EXPECT_EQ(journalErrorInChild([] { SpaceWriterLock().acquire(std::nullopt, false); }), JournalError::Case::unsafeStorage)
            << name;
        std::filesystem::remove_all(sibling);
    }
}

// A run another process has just made holds nothing and is not touched by the
// scan: no "intents.json" appears in it, so it does not later open as recovered.
TEST_F(SpaceWriterLockTest, ScanningARunWithoutJournalCreatesNothingInIt) {
    const auto fresh = NativeSpaceStorage::newRun();
    EXPECT_FALSE(acquireBlocked(std::nullopt, false));
    EXPECT_TRUE(NativeSpaceStorage::recoverableRuns().empty());
    EXPECT_TRUE(namesIn(fresh).empty());
    DurableJournal journal(fresh, JournalOpening::createIfMissing, RunRetirementReceipts::check());
    EXPECT_FALSE(journal.recovered());
}

TEST_F(SpaceWriterLockTest, AnUnsettledSiblingBlocksUnlessDirtySiblingsAreAllowed) {
    const auto held = runWith(preparedLedger());
    const std::string bytes = readAll(held / DurableJournal::kFileName);
    EXPECT_TRUE(acquireBlocked(std::nullopt, false));
    EXPECT_TRUE(acquireBlocked(NativeSpaceStorage::newRun(), false));
    EXPECT_FALSE(acquireBlocked(std::nullopt, true));
    // Its own run's held intents do not block the run's owner.
    EXPECT_FALSE(acquireBlocked(held, false));
    EXPECT_EQ(readAll(held / DurableJournal::kFileName), bytes);
    EXPECT_EQ(namesIn(held), std::vector<std::string>{DurableJournal::kFileName});
}

TEST_F(SpaceWriterLockTest, AnArmedOwnedDisplayBlocksEvenWithDirtySiblingsAllowed) {
    const auto owned = runWith(armedOwnedDisplayLedger());
    EXPECT_TRUE(acquireBlocked(std::nullopt, true));
    EXPECT_FALSE(acquireBlocked(owned, false));
}

TEST_F(SpaceWriterLockTest, TheRecoveringRunIsMatchedByItsStandardisedLocation) {
    const auto held = runWith(preparedLedger());
    EXPECT_FALSE(acquireBlocked(root() / "." / held.filename(), false));
    EXPECT_FALSE(acquireBlocked(root() / "other" / ".." / held.filename() / "", false));
    const auto link = home() / "runs-link";
    std::filesystem::create_directory_symlink(root(), link);
    EXPECT_TRUE(acquireBlocked(link / held.filename(), false));
}

// Holds that block every run, the recovering one included, and those that
// block siblings only.
TEST_F(SpaceWriterLockTest, EachJournalOfARunCanHoldIt) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> hold;
        bool blocksRecovering;
        bool blocksDirty;
    };
    const Case cases[] = {
        {"unknown navigation",
         [](const auto& run) {
             writeNavigation(run, FullscreenNavigationJournal::kReturnFile, {navigationRecord(FullscreenNavigationRecord::Phase::unknown)});
         },
         true, true},
        {"held teardown",
         [](const auto& run) { writeTeardown(run, teardownLedger({TeardownOutcome::unknown}, true, false)); }, true, true},
        {"unknown visit",
         [](const auto& run) {
             writeJson(run / DesktopVisitJournal::kRestoreVisits, visitLedger({visit(DesktopVisitRecord::Phase::unknown)}).toJson());
         },
         false, false},
        {"unfinished frame restore",
         [](const auto& run) {
             writeJson(run / DesktopVisitJournal::kVisits, visitLedger({}, {{platform::Uuid::random(), false}}).toJson());
         },
         false, false},
    };
    for (const auto& c : cases) {
        const auto run = NativeSpaceStorage::newRun();
        c.hold(run);
        EXPECT_EQ(acquireBlocked(run, false), c.blocksRecovering) << c.what;
        EXPECT_TRUE(acquireBlocked(std::nullopt, false)) << c.what;
        EXPECT_EQ(acquireBlocked(std::nullopt, true), c.blocksDirty) << c.what;
        EXPECT_TRUE(namesIn(run).size() == 1) << c.what << ": the scan wrote into the run";
        std::filesystem::remove_all(run);
    }
}

TEST_F(SpaceWriterLockTest, AReaderErrorEndsTheScanWithThatErrorAndReleasesTheLock) {
    const auto run = NativeSpaceStorage::newRun();
    writeFile(run / FullscreenNavigationJournal::kNavigationFile, "{\"format\":1,\"records\":[]}", 0644);
    SpaceWriterLock lock;
    EXPECT_EQ(journalErrorOf([&] { lock.acquire(std::nullopt, true); }), JournalError::Case::unsafeStorage);
    EXPECT_FALSE(lock.held());
    std::filesystem::remove(run / FullscreenNavigationJournal::kNavigationFile);
    EXPECT_FALSE(acquireBlocked(std::nullopt, false));

    // The root holds runs only: a stray file fails the scan.
    writeFile(root() / "notes.txt", "");
    EXPECT_THROW(lock.acquire(std::nullopt, true), JournalError);
    EXPECT_FALSE(lock.held());
}

TEST_F(SpaceWriterLockTest, AReviewPinReplacesTheTeardownRuleOfTheRecoveringRunOnly) {
    const auto run = NativeSpaceStorage::newRun();
    const std::string bytes =
        writeTeardown(run, teardownLedger({TeardownOutcome::confirmed, TeardownOutcome::confirmed, TeardownOutcome::unknown}, true, false));
    const WriterLockReviewPin pin{WriterLockReviewPin::Kind::retiringDisplayTeardown, platform::Sha256::hex(bytes)};
    {
        SpaceWriterLock lock;
        lock.acquire(run.parent_path() / "." / run.filename(), false, pin);
        EXPECT_TRUE(lock.held());
    }
    SpaceWriterLock lock;
    // The pin without `recovering` applies to no run; a wrong pin fails its check.
    EXPECT_TRUE(blocked([&] { lock.acquire(std::nullopt, false, pin); }));
    const WriterLockReviewPin wrong{WriterLockReviewPin::Kind::retiringDisplayTeardown, std::string(64, 'b')};
    EXPECT_EQ(journalErrorOf([&] { lock.acquire(run, false, wrong); }), JournalError::Case::invalidProof);
    // The pinned fullscreen reviews admit no run of this build.
    const WriterLockReviewPin normalization{WriterLockReviewPin::Kind::reviewingNormalization, pin.sha256};
    EXPECT_EQ(journalErrorOf([&] { lock.acquire(run, true, normalization); }), JournalError::Case::invalidProof);
    EXPECT_FALSE(lock.held());
}

// A journal whose file changed behind it cannot say what it holds, and a hold
// that cannot be read out is a hold: the scan must not take it as none.
TEST_F(SpaceWriterLockTest, AJournalRewrittenBehindItsReaderHoldsForward) {
    const auto run = NativeSpaceStorage::newRun();
    writeFile(run / DurableJournal::kFileName, ledgerOf({}).encode());
    const DurableJournal journal(run, JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_FALSE(RunHolds::journalHoldsForward(journal));

    Ledger rewritten = ledgerOf({});
    rewritten.run = uuid("7C0C7E0A-6A37-4C1E-9A44-2F1D9E3B7C10");
    writeFile(run / DurableJournal::kFileName, rewritten.encode());
    EXPECT_TRUE(RunHolds::journalHoldsForward(journal));
}

}  // namespace
