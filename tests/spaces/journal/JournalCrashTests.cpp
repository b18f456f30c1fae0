#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "tests/spaces/SpacesFixtures.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/support/BuildPaths.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const std::string kChild = testBinaryDir() + "/tests/doubles/journal-crash-child";

struct StepOutcome {
    const char* step;
    bool newLedger;      // the rename already happened
    bool leftTemporary;  // a ".intent-" file stays behind
};

constexpr StepOutcome kSteps[] = {
    {"beforeWrite", false, true},
    {"fileSync", false, true},
    {"rename", false, true},
    {"directorySync", true, false},
};

class JournalCrashTest : public RunDirectoryTest {
protected:
    // Starts the child committing `next`, waits until it stops at `step` and
    // kills it there with SIGKILL.
    void killChildAt(const char* step, const Ledger& next) { killWhenStopped(kChild, {run().string(), step, next.encode()}); }

    std::vector<std::string> temporaries() const {
        std::vector<std::string> names;
        for (const auto& name : entries()) {
            if (name.starts_with(DurableJournal::kTemporaryPrefix)) names.push_back(name);
        }
        return names;
    }

    void resetRun() {
        std::filesystem::remove_all(run());
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
    }
};

TEST_F(JournalCrashTest, AKilledWriterLeavesTheOldOrTheNewLedgerWhole) {
    for (const auto& outcome : kSteps) {
        resetRun();
        std::string oldBytes;
        platform::Uuid frame;
        {
            DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
            frame = journal.prepareFrame(window(42), 11, Rect{0, 0, 800, 600}, Rect{0, 0, 960, 1080});
            oldBytes = *journal.persisted();
        }
        Ledger next = Ledger::decode(oldBytes);
        next.intents.push_back(preparedIntent("0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9", Command::create(1)));
        const std::string newBytes = next.encode();

        killChildAt(outcome.step, next);

        EXPECT_EQ(readAll(journalFile()), outcome.newLedger ? newBytes : oldBytes) << outcome.step;
        const auto leftovers = temporaries();
        EXPECT_EQ(leftovers.size(), outcome.leftTemporary ? 1u : 0u) << outcome.step;
        // An ordinary run ignores the leftover: it opens whole, nothing is
        // removed, and the writer lock died with the child.
        DurableJournal reopened(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
        EXPECT_EQ(reopened.persisted(), outcome.newLedger ? newBytes : oldBytes) << outcome.step;
        reopened.restoredFrame(frame);
        EXPECT_EQ(temporaries(), leftovers) << outcome.step;
        if (!leftovers.empty()) {
            // The leftover is the child's own exclusive file, never renamed.
            EXPECT_EQ(leftovers.front().size(), std::string(DurableJournal::kTemporaryPrefix).size() + 36);
        }
    }
}

TEST_F(JournalCrashTest, ALeftoverTemporaryFileHoldsAnOwnedDisplayRun) {
    for (const auto& outcome : kSteps) {
        resetRun();
        store(ownedDisplayLedger());
        const std::string oldBytes = readAll(journalFile());
        Ledger armed = ownedDisplayLedger();
        armed.ownedDisplay->dispatchArmed = true;

        killChildAt(outcome.step, armed);

        EXPECT_EQ(readAll(journalFile()), outcome.newLedger ? armed.encode() : oldBytes) << outcome.step;
        if (outcome.leftTemporary) {
            // Nothing may sit in an owned-display run but its known files.
            EXPECT_EQ(journalErrorOf([&] { DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()); }), JournalError::Case::corrupt) << outcome.step;
            EXPECT_EQ(readAll(journalFile()), oldBytes) << outcome.step;
            EXPECT_EQ(temporaries().size(), 1u) << outcome.step;
        } else {
            EXPECT_TRUE(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).ledger().ownedDisplay->dispatchArmed) << outcome.step;
        }
    }
}

}  // namespace
