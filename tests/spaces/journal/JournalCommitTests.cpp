#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/storage/RunWriterLock.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/ChildJournalError.h"
#include "tests/spaces/SpacesFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using JournalCommitTest = RunDirectoryTest;

void appendCreate(Ledger& ledger) { ledger.intents.push_back(preparedIntent("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9", Command::create(1))); }

TEST_F(JournalCommitTest, ACommitReplacesTheWholeFileAndKeepsItsBytes) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    journal.change(appendCreate);
    const std::string bytes = readAll(journalFile());
    EXPECT_EQ(journal.persisted(), bytes);
    EXPECT_EQ(Ledger::decode(bytes).intents.size(), 1u);
    EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock", "intents.json"}));
    // A refusal inside the change writes nothing and keeps the ledger.
    EXPECT_THROW(journal.change([](Ledger&) { throw JournalError(JournalError::Case::recoveryOnly); }), JournalError);
    EXPECT_EQ(journal.ledger().intents.size(), 1u);
    EXPECT_EQ(readAll(journalFile()), bytes);
}

TEST_F(JournalCommitTest, AForeignWriterPoisonsTheJournal) {
    DurableJournal first(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    DurableJournal second(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    first.change(appendCreate);
    const std::string written = readAll(journalFile());
    EXPECT_EQ(journalErrorOf([&] { second.change(appendCreate); }), JournalError::Case::unresolved);
    EXPECT_TRUE(second.poisoned());
    EXPECT_EQ(readAll(journalFile()), written);
    // Poisoned: refused without touching any file, even with the file back as it was read.
    EXPECT_EQ(journalErrorOf([&] { second.change([](Ledger&) {}); }), JournalError::Case::durability);
    EXPECT_EQ(readAll(journalFile()), written);
    EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock", "intents.json"}));
    // A fresh open accepts what the other writer left.
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).ledger().intents.size(), 1u);
}

TEST_F(JournalCommitTest, AFileThatVanishedBehindTheJournalIsNotRecreated) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    std::filesystem::remove(journalFile());
    EXPECT_EQ(journalErrorOf([&] { journal.change(appendCreate); }), JournalError::Case::unresolved);
    EXPECT_TRUE(journal.poisoned());
    EXPECT_EQ(entries(), (std::vector<std::string>{".writer-lock"}));
}

// A FIFO swapped in for the journal is refused at once by the commit's
// unchanged-bytes check and by the next open, never waited on.
TEST_F(JournalCommitTest, AFifoInTheJournalsPlaceIsRefusedWithoutWaiting) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    std::filesystem::remove(journalFile());
    ASSERT_EQ(::mkfifo(journalFile().c_str(), 0600), 0);
    EXPECT_EQ(journalErrorInChild([&] { journal.change(appendCreate); }), JournalError::Case::unsafeStorage);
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
        store(ledgerOf({}));
        const std::string bytes = readAll(journalFile());
        DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
        c.arrange();
        EXPECT_EQ(journalErrorOf([&] { journal.change(appendCreate); }), JournalError::Case::unsafeStorage) << c.what;
        EXPECT_TRUE(journal.poisoned()) << c.what;
        EXPECT_EQ(readAll(journalFile()), bytes) << c.what;
    }
}

TEST_F(JournalCommitTest, TheSizeLimitBindsTheWriterToo) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const std::string before = readAll(journalFile());
    // A result key long enough to bring the encoded ledger to an exact size.
    const auto withKeyOfLength = [](size_t length) {
        return [length](Ledger& ledger) {
            Intent intent = preparedIntent("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9", Command::move(window(41), 10, 11));
            intent.moveQualification = MoveQualificationEvidence{FrameBox{0, 0, 1, 1}, std::nullopt,
                                                                 BridgeMoveResult{{std::string(length, 'k'), 1}}, std::nullopt};
            ledger.intents = {intent};
        };
    };
    Ledger probe = journal.ledger();
    withKeyOfLength(0)(probe);
    const size_t overhead = probe.encode().size();
    EXPECT_EQ(journalErrorOf([&] { journal.change(withKeyOfLength(DurableJournal::kSizeLimit + 1 - overhead)); }),
              JournalError::Case::bound);
    EXPECT_FALSE(journal.poisoned());
    EXPECT_EQ(readAll(journalFile()), before);
    EXPECT_EQ(journal.persisted(), before);
    journal.change(withKeyOfLength(DurableJournal::kSizeLimit - overhead));
    EXPECT_EQ(readAll(journalFile()).size(), DurableJournal::kSizeLimit);
}

TEST_F(JournalCommitTest, ANonFiniteFrameIsNeverWritten) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const std::string before = readAll(journalFile());
    const auto infinite = [](Ledger& ledger) {
        FrameIntent frame{platform::Uuid::random(), window(1), 10, FrameBox{0, 0, 1, 1},
                          FrameBox{0, 0, std::numeric_limits<double>::infinity(), 1}};
        ledger.frames = std::vector<FrameIntent>{frame};
    };
    EXPECT_THROW(journal.change(infinite), platform::JsonWriteError);
    EXPECT_FALSE(journal.poisoned());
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
        EXPECT_EQ(journalErrorOf([&] { journal.change(appendCreate); }), JournalError::Case::durability) << step;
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
    DurableJournal second(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    first.change(appendCreate);
    EXPECT_EQ(journalErrorOf([&] { second.change(appendCreate); }), JournalError::Case::unresolved);
    const std::string bytes = readAll(journalFile());
    for (const auto kind : RunRetirementReceipts::kCommitOrder) {
        const auto receipt = run() / RunRetirementReceipts::fileName(kind);
        writeFile(receipt, "{}");
        // A present receipt stops every write before anything else is looked at
        // (its reader's error is passed on: this one does not validate, or does
        // not even decode); the healthy journal is not poisoned by it.
        try {
            second.change(appendCreate);
            ADD_FAILURE() << "a write passed a present receipt";
        } catch (const JournalError& error) {
            EXPECT_NE(error.value(), JournalError::Case::durability);
        } catch (const std::exception&) {
        }
        EXPECT_ANY_THROW(first.change(appendCreate));
        EXPECT_FALSE(first.poisoned());
        EXPECT_EQ(readAll(journalFile()), bytes);
        std::filesystem::remove(receipt);
    }
}

}  // namespace
