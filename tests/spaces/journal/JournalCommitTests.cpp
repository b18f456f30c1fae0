#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/RunJournalCommit.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/ChildJournalError.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/journal/JournalFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using JournalCommitTest = RunDirectoryTest;

constexpr const char* kStoredIntent = "0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9";

// A new create intent: the plainest commit of a fresh journal.
void prepareCreate(DurableJournal& journal) { journal.prepare(Command::create(1), twoDisplays(), kAuthority); }

// The write a commit test wants from a journal that may also be recovered:
// a frame intent marked restored again commits with no other precondition.
void rewriteFrame(DurableJournal& journal, const platform::Uuid& frame) { journal.restoredFrame(frame); }

// A ledger whose one move carries a result key long enough to bring its
// encoding to an exact size.
Ledger withKeyOfLength(Ledger ledger, size_t length) {
    Intent intent = preparedIntent(kStoredIntent, Command::move(window(41), 10, 11));
    intent.moveQualification = MoveQualificationEvidence{FrameBox{0, 0, 1, 1}, std::nullopt,
                                                         BridgeMoveResult{{std::string(length, 'k'), 1}}, std::nullopt};
    ledger.intents = {intent};
    return ledger;
}

TEST_F(JournalCommitTest, ACommitReplacesTheWholeFileAndKeepsItsBytes) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto move = journal.prepare(Command::move(window(41), 10, 11), twoDisplays(), kAuthority);
    const std::string bytes = readAll(journalFile());
    EXPECT_EQ(journal.persisted(), bytes);
    EXPECT_EQ(Ledger::decode(bytes).intents.size(), 1u);
    EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock", "intents.json"}));
    // A refusal inside an operation's change writes nothing and keeps the
    // ledger, although the change had already set the original frame when
    // it refused a result the prepared move cannot have yet.
    EXPECT_EQ(
        journalErrorOf([&] {
            journal.recordMoveQualification(move, kOriginal, BridgeMoveResult{{"attempted", 1}}, std::nullopt, std::nullopt);
        }),
        JournalError::Case::invalidProof);
    EXPECT_EQ(journal.ledger(), Ledger::decode(bytes));
    EXPECT_EQ(readAll(journalFile()), bytes);
}

// The journal keeps its staging folder open between commits; one removed in
// between is made again, as the first commit made it.
TEST_F(JournalCommitTest, AStagingFolderRemovedBetweenCommitsIsMadeAgain) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    ASSERT_TRUE(std::filesystem::remove_all(SecureStorage::stagingFolder(run())) > 0);
    prepareCreate(journal);
    EXPECT_FALSE(journal.poisoned());
    EXPECT_EQ(Ledger::decode(readAll(journalFile())).intents.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(SecureStorage::stagingFolder(run())));
}

TEST_F(JournalCommitTest, AForeignWriterPoisonsTheJournal) {
    DurableJournal first(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto frame = first.prepareFrame(window(42), 11, kOriginal, kTile);
    DurableJournal second(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    first.markFrameUnknown(frame);
    const std::string written = readAll(journalFile());
    EXPECT_EQ(journalErrorOf([&] { rewriteFrame(second, frame); }), JournalError::Case::unresolved);
    EXPECT_TRUE(second.poisoned());
    EXPECT_EQ(readAll(journalFile()), written);
    // Poisoned: refused without touching any file.
    EXPECT_EQ(journalErrorOf([&] { rewriteFrame(second, frame); }), JournalError::Case::durability);
    EXPECT_EQ(readAll(journalFile()), written);
    EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock", "intents.json"}));
    // A fresh open accepts what the other writer left.
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).frameIntents().front().phase,
              IntentPhase::effectUnknown);
}

TEST_F(JournalCommitTest, AFileThatVanishedBehindTheJournalIsNotRecreated) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    std::filesystem::remove(journalFile());
    EXPECT_EQ(journalErrorOf([&] { prepareCreate(journal); }), JournalError::Case::unresolved);
    EXPECT_TRUE(journal.poisoned());
    EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock"}));
}

// A FIFO swapped in for the journal is refused at once by the commit's
// unchanged-bytes check and by the next open, never waited on.
TEST_F(JournalCommitTest, AFifoInTheJournalsPlaceIsRefusedWithoutWaiting) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    std::filesystem::remove(journalFile());
    ASSERT_EQ(::mkfifo(journalFile().c_str(), 0600), 0);
    EXPECT_EQ(journalErrorInChild([&] { prepareCreate(journal); }), JournalError::Case::unsafeStorage);
    EXPECT_EQ(journalErrorInChild([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::unsafeStorage);
    EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock", "intents.json"}));
}

TEST_F(JournalCommitTest, UnsafeWriterLocksPoisonTheJournal) {
    const auto lockFile = run() / RunWriterLock::kFileName;
    const auto other = home() / "other-lock";
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"symbolic link", [&] {
             writeFile(other, "");
             std::filesystem::create_symlink(other, lockFile);
         }},
        {"mode 0644", [&] { writeFile(lockFile, "", 0644); }},
        {"second hard link", [&] {
             writeFile(lockFile, "");
             ::link(lockFile.c_str(), other.c_str());
         }},
        {"directory", [&] { std::filesystem::create_directory(lockFile); }},
        {"FIFO", [&] { ::mkfifo(lockFile.c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(run());
        std::filesystem::remove_all(other);
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
        store(ledgerOf({preparedIntent(kStoredIntent, Command::create(1))}));
        const std::string bytes = readAll(journalFile());
        DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
        c.arrange();
        EXPECT_EQ(journalErrorOf([&] { journal.cancelPrepared(uuid(kStoredIntent)); }), JournalError::Case::unsafeStorage)
            << c.what;
        EXPECT_TRUE(journal.poisoned()) << c.what;
        EXPECT_EQ(readAll(journalFile()), bytes) << c.what;
    }
}

// The journal's own commit (its target, under its size bound) handed ledgers
// no operation would build: one a byte over the bound, one at it exactly.
TEST_F(JournalCommitTest, TheSizeLimitBindsTheWriterToo) {
    const Ledger created = DurableJournal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check()).ledger();
    const std::string before = readAll(journalFile());
    RunJournalCommit::State state{before};
    const auto commit = [&](const Ledger& ledger) {
        RunJournalCommit::commit(DurableJournal::commitTarget(run()), state, [&] { return ledger.encode(); }, {});
    };
    const size_t overhead = withKeyOfLength(created, 0).encode().size();
    EXPECT_EQ(journalErrorOf([&] { commit(withKeyOfLength(created, DurableJournal::kSizeLimit + 1 - overhead)); }),
              JournalError::Case::bound);
    EXPECT_FALSE(state.poisoned);
    EXPECT_EQ(readAll(journalFile()), before);
    EXPECT_EQ(state.persisted, before);
    commit(withKeyOfLength(created, DurableJournal::kSizeLimit - overhead));
    EXPECT_EQ(readAll(journalFile()).size(), DurableJournal::kSizeLimit);
    EXPECT_EQ(state.persisted, readAll(journalFile()));
}

TEST_F(JournalCommitTest, ANonFiniteFrameIsNeverWritten) {
    Ledger ledger = DurableJournal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check()).ledger();
    const std::string before = readAll(journalFile());
    ledger.frames = std::vector<FrameIntent>{FrameIntent{platform::Uuid::random(), window(1), 10, FrameBox{0, 0, 1, 1},
                                                         FrameBox{0, 0, std::numeric_limits<double>::infinity(), 1}}};
    RunJournalCommit::State state{before};
    EXPECT_THROW(RunJournalCommit::commit(DurableJournal::commitTarget(run()), state, [&] { return ledger.encode(); }, {}),
                 platform::JsonWriteError);
    EXPECT_FALSE(state.poisoned);
    EXPECT_EQ(readAll(journalFile()), before);
}

TEST_F(JournalCommitTest, FailuresAtEachStepLeaveOneWholeLedger) {
    for (const char* step : {"beforeWrite", "fileSync", "rename", "directorySync"}) {
        std::filesystem::remove_all(run());
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
        bool armed = false;
        DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check(), [&](const std::string& at) {
            if (armed && at == step) throw JournalError(JournalError::Case::durability);
        });
        const std::string before = readAll(journalFile());
        armed = true;
        EXPECT_EQ(journalErrorOf([&] { prepareCreate(journal); }), JournalError::Case::durability) << step;
        EXPECT_TRUE(journal.poisoned()) << step;
        EXPECT_EQ(journal.persisted(), before) << step;
        // The temporary file is gone and the writer lock released.
        EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock", "intents.json"})) << step;
        { RunWriterLock free(run()); }
        const bool renamed = std::string(step) == "directorySync";
        EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).ledger().intents.size(), renamed ? 1u : 0u) << step;
        // Nothing is rolled back in memory.
        EXPECT_EQ(journal.ledger().intents.size(), 1u) << step;
    }
}

TEST_F(JournalCommitTest, RetirementReceiptsComeBeforeThePoisonRule) {
    DurableJournal first(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto frame = first.prepareFrame(window(42), 11, kOriginal, kTile);
    DurableJournal second(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    first.markFrameUnknown(frame);
    EXPECT_EQ(journalErrorOf([&] { rewriteFrame(second, frame); }), JournalError::Case::unresolved);
    const std::string bytes = readAll(journalFile());
    for (const auto kind : RunRetirementReceipts::kCommitOrder) {
        const auto receipt = run() / RunRetirementReceipts::fileName(kind);
        writeFile(receipt, "{}");
        // A present receipt stops every write before anything else is looked at
        // (its reader's error is passed on: this one does not validate, or does
        // not even decode); the healthy journal is not poisoned by it.
        try {
            rewriteFrame(second, frame);
            ADD_FAILURE() << "a write passed a present receipt";
        } catch (const JournalError& error) {
            EXPECT_NE(error.value(), JournalError::Case::durability);
        } catch (const std::exception&) {
        }
        EXPECT_ANY_THROW(rewriteFrame(first, frame));
        EXPECT_FALSE(first.poisoned());
        EXPECT_EQ(readAll(journalFile()), bytes);
        std::filesystem::remove(receipt);
    }
}

}  // namespace
