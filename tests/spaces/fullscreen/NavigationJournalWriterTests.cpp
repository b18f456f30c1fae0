#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "platform/encoding/JsonWriter.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/support/PowerLossFiles.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Phase = FullscreenNavigationRecord::Phase;
using Nav = FullscreenNavigationJournal;

class NavigationJournalWriterTest : public SpacesRootTest {
protected:
    void SetUp() override {
        SpacesRootTest::SetUp();
        run_ = NativeSpaceStorage::newRun();
        for (const auto& entry : std::filesystem::directory_iterator(run_)) initial_.insert(entry.path().filename().string());
        initial_.insert(Nav::kNavigationFile);
    }
    const std::filesystem::path& run() const { return run_; }
    std::filesystem::path file() const { return run_ / Nav::kNavigationFile; }
    std::optional<std::string> onDisk() const {
        if (!std::filesystem::exists(file())) return std::nullopt;
        return readAll(file());
    }
    // Names in the run besides its own and the journal's: what a write left behind.
    size_t temporaries() const {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(run_))
            count += initial_.count(entry.path().filename().string()) == 0;
        return count;
    }

private:
    std::filesystem::path run_;
    std::set<std::string> initial_;
};

TEST_F(NavigationJournalWriterTest, AnInsertedUnknownRecordHoldsTheRunUntilConfirmed) {
    Nav journal(run(), Nav::kNavigationFile);
    FullscreenNavigationRecord record = navigationRecord(Phase::unknown);
    journal.insert(record);
    EXPECT_EQ(journal.expected(), onDisk());
    EXPECT_TRUE(Nav::requiresHold(run()));
    EXPECT_EQ(Nav::decode(*onDisk()).records, std::vector{record});

    journal.confirm(record.id);
    EXPECT_FALSE(Nav::requiresHold(run()));
    record.phase = Phase::confirmed;
    const Nav reopened(run(), Nav::kNavigationFile);
    EXPECT_EQ(reopened.ledger().records, std::vector{record});
    EXPECT_EQ(reopened.expected(), journal.expected());
    EXPECT_EQ(temporaries(), 0u);
    EXPECT_EQ(std::filesystem::status(file()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(NavigationJournalWriterTest, InsertAndConfirmRefuseWhatTheFileMustNeverHold) {
    Nav journal(run(), Nav::kNavigationFile);
    EXPECT_EQ(journalErrorOf([&] { journal.confirm(platform::Uuid::random()); }), JournalError::Case::invalidProof);
    const FullscreenNavigationRecord first = navigationRecord(Phase::unknown, 1);
    journal.insert(first);
    EXPECT_EQ(journalErrorOf([&] { journal.insert(navigationRecord(Phase::confirmed, 2)); }), JournalError::Case::unresolved)
        << "a second record while one is unknown";
    EXPECT_EQ(journalErrorOf([&] { journal.confirm(platform::Uuid::random()); }), JournalError::Case::invalidProof);
    journal.confirm(first.id);
    EXPECT_EQ(journalErrorOf([&] { journal.confirm(first.id); }), JournalError::Case::invalidProof) << "already confirmed";
    EXPECT_EQ(journalErrorOf([&] { journal.insert(navigationRecord(Phase::confirmed, 1)); }), JournalError::Case::unresolved)
        << "the same generation and ordinal";

    FullscreenNavigationRecord broken = navigationRecord(Phase::confirmed, 2);
    broken.captured = broken.physical;
    const auto before = onDisk();
    EXPECT_EQ(journalErrorOf([&] { Nav(run(), Nav::kNavigationFile).insert(broken); }), JournalError::Case::corrupt)
        << "a record the reader refuses is never written";
    EXPECT_EQ(onDisk(), before);

    Nav full(run(), Nav::kNavigationFile);
    for (uint64_t generation = 2; generation <= 8; ++generation) full.insert(navigationRecord(Phase::confirmed, generation));
    EXPECT_EQ(journalErrorOf([&] { full.insert(navigationRecord(Phase::confirmed, 9)); }), JournalError::Case::unresolved);
    EXPECT_EQ(Nav::decode(*onDisk()).records.size(), 8u);
}

TEST_F(NavigationJournalWriterTest, AForeignRewriteIsCorruptAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::optional<std::string> foreign;  // the file's bytes put there by someone else
        bool insertFirst;
    };
    const std::string other =
        platform::JsonWriter::write(FullscreenNavigationLedger{1, {navigationRecord(Phase::confirmed, 5)}}.toJson());
    for (const Case& c : {Case{"created while absent", other, false}, Case{"replaced after a write", other, true},
                          Case{"removed after a write", std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file());
        Nav journal(run(), Nav::kNavigationFile);
        if (c.insertFirst) journal.insert(navigationRecord(Phase::confirmed, 1));
        std::filesystem::remove(file());
        if (c.foreign) writeFile(file(), *c.foreign);
        EXPECT_EQ(journalErrorOf([&] { journal.insert(navigationRecord(Phase::unknown, 2)); }), JournalError::Case::corrupt);
        EXPECT_EQ(onDisk(), c.foreign);
        EXPECT_FALSE(journal.poisoned()) << "a foreign change does not poison";
    }
}

TEST_F(NavigationJournalWriterTest, AFailedWriteStepPoisonsTheJournalAndLeavesNoTemporaryFile) {
    struct Case {
        PowerLossFiles::Call call;
        bool renamed;  // the new bytes are in place when the step fails
    };
    for (const Case& c : {Case{PowerLossFiles::Call::create, false}, Case{PowerLossFiles::Call::write, false},
                          Case{PowerLossFiles::Call::fileSync, false}, Case{PowerLossFiles::Call::rename, false},
                          Case{PowerLossFiles::Call::directorySync, true}}) {
        SCOPED_TRACE(static_cast<int>(c.call));
        std::filesystem::remove(file());
        Nav journal(run(), Nav::kNavigationFile);
        const FullscreenNavigationRecord record = navigationRecord(Phase::unknown, 1);
        journal.insert(record);
        const auto armed = onDisk();
        {
            PowerLossFiles files;
            files.failNext(c.call, EIO);
            EXPECT_EQ(journalErrorOf([&] { journal.confirm(record.id); }), JournalError::Case::durability);
        }
        EXPECT_TRUE(journal.poisoned());
        EXPECT_EQ(temporaries(), 0u);
        EXPECT_EQ(Nav::requiresHold(run()), !c.renamed);
        if (!c.renamed) {
            EXPECT_EQ(onDisk(), armed);
        }
        EXPECT_EQ(journalErrorOf([&] { journal.insert(navigationRecord(Phase::confirmed, 2)); }), JournalError::Case::corrupt)
            << "a poisoned journal never writes again";
        // A fresh object reads whatever the last rename left.
        EXPECT_EQ(Nav(run(), Nav::kNavigationFile).ledger().records.back().phase, c.renamed ? Phase::confirmed : Phase::unknown);
    }
}

TEST_F(NavigationJournalWriterTest, APowerLossDuringAConfirmLeavesTheUnknownOrTheConfirmedRecordWhole) {
    FullscreenNavigationRecord record = navigationRecord(Phase::unknown, 1);
    std::optional<Nav> journal;
    cutPowerAtEveryCall(
        [&] {
            journal.reset();
            std::filesystem::remove(file());
            journal.emplace(run(), Nav::kNavigationFile);
            journal->insert(record);
        },
        [&] { journal->confirm(record.id); },
        [&](bool returned) {
            const Nav reopened(run(), Nav::kNavigationFile);
            ASSERT_EQ(reopened.ledger().records.size(), 1u);
            const Phase phase = reopened.ledger().records.front().phase;
            if (returned) {
                EXPECT_EQ(phase, Phase::confirmed) << "a returned confirm was lost";
            }
            EXPECT_EQ(Nav::requiresHold(run()), phase == Phase::unknown);
        });
}

}  // namespace
