#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/storage/SecureStorage.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/support/PowerLossFiles.h"

using namespace vantoro;
using namespace vantoro::testing;

// Every durable file of the Spaces runtime, written while the machine loses
// power before each file-system call of the write and once after it returned:
// the file is then the old whole one or the new whole one (a write-once file
// whole or absent), and the new one once the write had returned.
namespace {

using Phase = DesktopVisitRecord::Phase;

class PowerLossTest : public RunDirectoryTest {
protected:
    void resetRun() {
        std::filesystem::remove_all(run());
        std::filesystem::remove_all(SecureStorage::stagingFolder(run()));
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
    }
    std::optional<std::string> bytesOf(const std::filesystem::path& file) const {
        if (!std::filesystem::exists(file)) return std::nullopt;
        return readAll(file);
    }
    std::unique_ptr<DesktopVisitJournal> createVisits(const char* name) {
        return std::make_unique<DesktopVisitJournal>(run(), 1, 10, twoDisplays(), name, RunRetirementReceipts::check());
    }
};

TEST_F(PowerLossTest, TheRunJournalIsCreatedWholeOrNotAtAll) {
    cutPowerAtEveryCall([&] { resetRun(); },
                        [&] { DurableJournal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check()); },
                        [&](bool returned) {
                            const auto after = bytesOf(journalFile());
                            ASSERT_TRUE(after || !returned) << "a created journal was lost";
                            if (!after) return;
                            EXPECT_TRUE(Ledger::decode(*after).intents.empty());
                        });
}

TEST_F(PowerLossTest, ACommitOfTheRunJournalLeavesTheOldOrTheNewLedgerWhole) {
    std::unique_ptr<DurableJournal> journal;
    std::string oldBytes;
    cutPowerAtEveryCall(
        [&] {
            journal.reset();
            resetRun();
            journal = std::make_unique<DurableJournal>(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
            journal->prepareFrame(window(42), 11, Rect{0, 0, 800, 600}, Rect{0, 0, 960, 1080});
            oldBytes = *journal->persisted();
        },
        [&] {
            journal->prepareFrame(window(43), 11, Rect{0, 0, 800, 600}, Rect{960, 0, 960, 1080});
        },
        [&](bool returned) {
            const DurableJournal reopened(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
            if (*reopened.persisted() == oldBytes) {
                EXPECT_FALSE(returned) << "a returned commit was lost";
                return;
            }
            const auto frames = reopened.ledger().frameIntents();
            ASSERT_EQ(frames.size(), 2u);
            EXPECT_EQ(frames.back().window, window(43));
        });
}

TEST_F(PowerLossTest, EveryVisitJournalIsCreatedWholeOrNotAtAll) {
    for (const char* name : DesktopVisitJournal::kFileNames) {
        cutPowerAtEveryCall([&] { resetRun(); }, [&] { createVisits(name); },
                            [&](bool returned) {
                                const auto after = bytesOf(run() / name);
                                ASSERT_TRUE(after || !returned) << name << ": a created journal was lost";
                                if (!after) return;
                                const auto ledger = DesktopVisitJournal::decode(*after);
                                EXPECT_EQ(ledger.baseline, twoDisplays()) << name;
                                EXPECT_TRUE(ledger.visits.empty()) << name;
                            });
    }
}

TEST_F(PowerLossTest, AVisitRecordLeavesTheOldOrTheNewVisitLedgerWhole) {
    std::unique_ptr<DesktopVisitJournal> journal;
    std::string oldBytes;
    cutPowerAtEveryCall(
        [&] {
            journal.reset();
            resetRun();
            journal = createVisits(DesktopVisitJournal::kVisits);
            oldBytes = *journal->persisted();
        },
        [&] { journal->recordUnknownVisit(10, 11); },
        [&](bool returned) {
            const auto after = readAll(run() / DesktopVisitJournal::kVisits);
            if (after == oldBytes) {
                EXPECT_FALSE(returned) << "a returned visit record was lost";
                return;
            }
            const auto visits = DesktopVisitJournal::decode(after).visits;
            ASSERT_EQ(visits.size(), 1u);
            EXPECT_EQ(visits.front().from, 10u);
            EXPECT_EQ(visits.front().to, 11u);
            EXPECT_EQ(visits.front().phase, Phase::unknown);
        });
}

TEST_F(PowerLossTest, AReceiptIsWholeOrAbsent) {
    struct Kind {
        const char* name;
        std::function<void(const std::filesystem::path&, const std::string&)> write;
    };
    const Kind kinds[] = {
        {"retirement-receipt.json",
         [](const auto& file, const auto& text) {
             ReceiptFiles::write(platform::JsonFields::OrderedJson{{"text", text}}, file);
         }},
        {"census-baseline-1A1B3C4D-5E6F-4711-8899-AABBCCDDEEFF.json",
         [](const auto& file, const auto& text) { SecureStorage::createOnce(file, "{\"text\":\"" + text + "\"}"); }},
    };
    const std::string text(100'000, 'r');
    for (const auto& kind : kinds) {
        const auto receipt = run() / kind.name;
        std::string whole;
        cutPowerAtEveryCall([&] { resetRun(); }, [&] { kind.write(receipt, text); },
                            [&](bool returned) {
                                const auto after = bytesOf(receipt);
                                ASSERT_TRUE(after || !returned) << kind.name << ": a published receipt was lost";
                                if (!after) return;
                                EXPECT_EQ(platform::JsonFields::OrderedJson::parse(*after).at("text"), text) << kind.name;
                            });
    }
}

}  // namespace
