#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "platform/files/Directories.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using Phase = DesktopVisitRecord::Phase;

class VisitJournalWriteTest : public RunDirectoryTest {
protected:
    std::filesystem::path file(const char* name = DesktopVisitJournal::kRestoreVisits) const { return run() / name; }
    DesktopVisitLedger onDisk(const char* name = DesktopVisitJournal::kRestoreVisits) const {
        return DesktopVisitJournal::decode(readAll(file(name)));
    }
    std::unique_ptr<DesktopVisitJournal> create(const char* name = DesktopVisitJournal::kRestoreVisits,
                                                DesktopVisitJournal::Checkpoint checkpoint = {}) {
        return std::make_unique<DesktopVisitJournal>(run(), 1, 10, twoDisplays(), name, RunRetirementReceipts::check(), std::move(checkpoint));
    }
};

TEST_F(VisitJournalWriteTest, CreatesAnEmptyPrivateLedgerOnceUnderEachName) {
    for (const char* name : DesktopVisitJournal::kFileNames) {
        const auto journal = create(name);
        const DesktopVisitLedger stored = onDisk(name);
        EXPECT_EQ(stored, journal->ledger()) << name;
        EXPECT_EQ(stored.format, 1);
        EXPECT_EQ(stored.display, 1u);
        EXPECT_EQ(stored.original, 10u);
        EXPECT_EQ(stored.baseline, twoDisplays());
        EXPECT_TRUE(stored.visits.empty() && stored.frameRestores.empty() && !stored.continuations);
        EXPECT_EQ(*journal->persisted(), readAll(file(name)));
        struct stat status {};
        ASSERT_EQ(::lstat(file(name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(journalErrorOf([&] { create(name); }), Case::recoveryOnly) << name;
        EXPECT_EQ(onDisk(name), stored) << "the existing journal is left as it was";
    }
    // A new ledger's map of frame restores is written, empty, never left out.
    EXPECT_NE(readAll(file()).find("\"frameRestores\":[]"), std::string::npos);
    // Two journals of one name in two runs have their own run ids.
    const auto other = std::make_unique<DesktopVisitJournal>(freshRun("other"), 1, 10, twoDisplays(), DesktopVisitJournal::kRestoreVisits, RunRetirementReceipts::check());
    EXPECT_NE(other->ledger().run, onDisk().run);
}

TEST_F(VisitJournalWriteTest, RefusesAnotherNameAndAnUnsafeRunWithoutWriting) {
    EXPECT_EQ(journalErrorOf([&] { create("intents.json"); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { create("visits.json"); }), Case::invalidProof);
    ::chmod(run().c_str(), 0750);
    EXPECT_EQ(journalErrorOf([&] { create(); }), Case::unsafeStorage);
    ::chmod(run().c_str(), 0700);
    std::filesystem::create_symlink(home() / "elsewhere.json", file());
    EXPECT_EQ(journalErrorOf([&] { create(); }), Case::recoveryOnly) << "a link in its place counts as an existing file";
    std::filesystem::remove(file());
    EXPECT_TRUE(entries().empty());
}

TEST_F(VisitJournalWriteTest, AVisitHoldsTheRunFromItsUnknownRecordUntilItIsConfirmed) {
    const auto journal = create();
    const auto id = journal->recordUnknownVisit(10, 11);
    EXPECT_EQ(onDisk().visits, (std::vector<DesktopVisitRecord>{{id, 10, 11, Phase::unknown, std::nullopt}}));
    EXPECT_TRUE(RunHolds::visitJournalsHold(run()));
    EXPECT_TRUE(RunHolds::visitNavigationHolds(run(), DesktopVisitJournal::kRestoreVisits));

    const std::string unknownBytes = readAll(file());
    EXPECT_EQ(journalErrorOf([&] { journal->recordUnknownVisit(11, 10); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { journal->beginRestore(uuid("11111111-1111-4111-8111-111111111111")); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { journal->confirmVisit(uuid("11111111-1111-4111-8111-111111111111"), twoDisplays().spaces); }),
              Case::invalidProof);
    EXPECT_EQ(readAll(file()), unknownBytes) << "refusals write nothing";
    EXPECT_FALSE(journal->poisoned());

    journal->confirmVisit(id, twoDisplays().spaces);
    EXPECT_EQ(onDisk().visits, (std::vector<DesktopVisitRecord>{{id, 10, 11, Phase::confirmed, twoDisplays().spaces}}));
    EXPECT_FALSE(RunHolds::visitJournalsHold(run())) << "a confirmed visit away from the original does not hold";
    EXPECT_EQ(journalErrorOf([&] { journal->confirmVisit(id, twoDisplays().spaces); }), Case::invalidProof);
}

TEST_F(VisitJournalWriteTest, AnotherRunsUnknownVisitOrUnfinishedRestoreRefusesTheWriterLock) {
    std::filesystem::create_directories(platform::Directories::applicationSupport());
    const auto held = NativeSpaceStorage::newRun();
    DesktopVisitJournal journal(held, 1, 10, twoDisplays(), DesktopVisitJournal::kCensusVisits, RunRetirementReceipts::check());
    EXPECT_FALSE(newRunMayTakeWriterLock()) << "a census that has not visited yet holds";
    const auto visit = journal.recordUnknownVisit(10, 11);
    EXPECT_FALSE(newRunMayTakeWriterLock());
    EXPECT_EQ(NativeSpaceStorage::recoverableRuns(), std::vector<std::filesystem::path>{held});
    journal.confirmVisit(visit, twoDisplays().spaces);
    const auto restore = platform::Uuid::random();
    journal.beginRestore(restore);
    EXPECT_FALSE(newRunMayTakeWriterLock());
    journal.finishRestore(restore);
    EXPECT_TRUE(newRunMayTakeWriterLock());
    EXPECT_TRUE(NativeSpaceStorage::recoverableRuns().empty());
}

TEST_F(VisitJournalWriteTest, AFrameRestoreHoldsFromItsBeginningUntilItIsFinished) {
    const auto journal = create();
    const auto restore = uuid("22222222-2222-4222-8222-222222222222");
    EXPECT_EQ(journalErrorOf([&] { journal->finishRestore(restore); }), Case::invalidProof);
    journal->beginRestore(restore);
    EXPECT_EQ(onDisk().frameRestores, (std::map<platform::Uuid, bool>{{restore, false}}));
    EXPECT_TRUE(RunHolds::visitJournalsHold(run()));
    EXPECT_FALSE(RunHolds::visitNavigationHolds(run(), DesktopVisitJournal::kRestoreVisits));
    EXPECT_EQ(journalErrorOf([&] { journal->beginRestore(restore); }), Case::unresolved);
    journal->finishRestore(restore);
    EXPECT_EQ(onDisk().frameRestores, (std::map<platform::Uuid, bool>{{restore, true}}));
    EXPECT_FALSE(RunHolds::visitJournalsHold(run()));
    EXPECT_EQ(journalErrorOf([&] { journal->finishRestore(restore); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal->beginRestore(restore); }), Case::unresolved) << "an id is never begun twice";
}

TEST_F(VisitJournalWriteTest, RefusesA129thVisitOrRestoreWithoutWriting) {
    const auto journal = create();
    for (uint64_t index = 0; index < DesktopVisitJournal::kMaxVisits; ++index) {
        journal->confirmVisit(journal->recordUnknownVisit(10 + index % 2, 11 - index % 2), {});
        journal->beginRestore(platform::Uuid::random());
    }
    const std::string full = readAll(file());
    EXPECT_EQ(journalErrorOf([&] { journal->recordUnknownVisit(10, 11); }), Case::bound);
    EXPECT_EQ(journalErrorOf([&] { journal->beginRestore(platform::Uuid::random()); }), Case::bound);
    EXPECT_EQ(readAll(file()), full);
    EXPECT_FALSE(journal->poisoned());
    EXPECT_EQ(onDisk().visits.size(), 128u);
    EXPECT_EQ(onDisk().frameRestores.size(), 128u);
}

size_t encodedWith(const Snapshot& baseline) {
    DesktopVisitLedger ledger;
    ledger.baseline = baseline;
    return platform::JsonWriter::write(ledger.toJson()).size();
}

// A baseline whose empty ledger encodes to at most `size` bytes and less than
// 100 fewer: windows of four-digit numbers on 100 Spaces each, then one more
// on as many Spaces as still fit.
Snapshot baselineOfAbout(size_t size) {
    constexpr size_t kPerSpace = 14;  // ",1000000000001"
    std::set<uint64_t> spaces;
    for (uint64_t id = 1; id <= 100; ++id) spaces.insert(1'000'000'000'000 + id);
    Snapshot baseline = twoDisplays();
    baseline.membership[window(1000)] = spaces;
    const size_t one = encodedWith(baseline);
    baseline.membership[window(1001)] = spaces;
    const size_t perWindow = encodedWith(baseline) - one;
    uint32_t count = 2;
    for (; one + count * perWindow <= size; ++count) baseline.membership[window(1000 + count)] = spaces;
    const size_t remaining = size - (one + (count - 1) * perWindow);
    const size_t fixedPart = perWindow - 100 * kPerSpace;
    if (remaining >= fixedPart + kPerSpace) {
        baseline.membership[window(9999)] = std::set<uint64_t>(spaces.begin(), std::next(spaces.begin(), (remaining - fixedPart) / kPerSpace));
    }
    return baseline;
}

TEST_F(VisitJournalWriteTest, ALedgerOverTheReadLimitIsRefusedAndPoisonsTheJournal) {
    EXPECT_EQ(journalErrorOf([&] {
                  DesktopVisitJournal(run(), 1, 10, baselineOfAbout(DesktopVisitJournal::kReadLimit + 200),
                                      DesktopVisitJournal::kRestoreVisits, RunRetirementReceipts::check());
              }),
              Case::bound);
    EXPECT_TRUE(entries().empty() || entries() == std::vector<std::string>{".writer-lock"}) << "no journal is left behind";

    const Snapshot nearlyFull = baselineOfAbout(DesktopVisitJournal::kReadLimit - 150);
    ASSERT_GT(encodedWith(nearlyFull), DesktopVisitJournal::kReadLimit - 250);
    DesktopVisitJournal journal(run(), 1, 10, nearlyFull, DesktopVisitJournal::kRestoreVisits, RunRetirementReceipts::check());
    const auto id = journal.recordUnknownVisit(10, 11);
    std::vector<Space> observed;
    for (uint64_t space = 1; space <= 10; ++space) observed.push_back(Space{1'000'000'000'000 + space, 1, true});
    EXPECT_EQ(journalErrorOf([&] { journal.confirmVisit(id, observed); }), Case::bound);
    EXPECT_TRUE(journal.poisoned());
    EXPECT_EQ(onDisk().visits.back().phase, Phase::unknown) << "the visit stays unknown on disk";
    EXPECT_TRUE(RunHolds::visitJournalsHold(run()));
    EXPECT_EQ(journalErrorOf([&] { journal.beginRestore(platform::Uuid::random()); }), Case::durability);
}

TEST_F(VisitJournalWriteTest, AFileChangedBehindTheJournalPoisonsIt) {
    const auto journal = create();
    const auto id = journal->recordUnknownVisit(10, 11);
    DesktopVisitLedger other = onDisk();
    other.visits.clear();
    writeFile(file(), platform::JsonWriter::write(other.toJson()));
    EXPECT_EQ(journalErrorOf([&] { journal->confirmVisit(id, twoDisplays().spaces); }), Case::unresolved);
    EXPECT_TRUE(journal->poisoned());
    EXPECT_EQ(onDisk(), other) << "the other writer's file is left alone";
    EXPECT_EQ(journalErrorOf([&] { journal->beginRestore(platform::Uuid::random()); }), Case::durability);
}

TEST_F(VisitJournalWriteTest, AFailedWriteStepPoisonsTheJournalAndLeavesTheLastLedgerWhole) {
    for (const char* step : {"beforeWrite", "fileSync", "rename", "directorySync"}) {
        std::filesystem::remove_all(run());
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
        bool armed = false;
        const auto journal = create(DesktopVisitJournal::kRestoreVisits, [&](const std::string& at) {
            if (armed && at == step) throw JournalError(Case::durability);
        });
        const std::string before = readAll(file());
        const auto namesBefore = entries();
        armed = true;
        EXPECT_EQ(journalErrorOf([&] { journal->recordUnknownVisit(10, 11); }), Case::durability) << step;
        EXPECT_TRUE(journal->poisoned());
        const bool renamed = std::string(step) == "directorySync";
        EXPECT_EQ(onDisk().visits.size(), renamed ? 1u : 0u) << step;
        if (!renamed) {
            EXPECT_EQ(readAll(file()), before) << step;
        }
        EXPECT_EQ(entries(), namesBefore) << step;
        const auto unconfirmed = journal->ledger().visits.back().id;  // kept in memory, as the run's journal does
        EXPECT_EQ(journalErrorOf([&] { journal->confirmVisit(unconfirmed, {}); }), Case::durability) << step;
    }
}

}  // namespace
