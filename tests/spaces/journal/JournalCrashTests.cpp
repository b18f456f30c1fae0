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
    bool newLedger;  // the rename already happened
};

constexpr StepOutcome kSteps[] = {
    {"beforeWrite", false},
    {"fileSync", false},
    {"rename", false},
    {"directorySync", true},
};

// All a run directory holds after a commit: the staged temporary file lives
// outside it, so a kill at any step leaves no name a reader would refuse.
const std::vector<std::string> kRunNames{".writer-lock", "intents.json"};

class JournalCrashTest : public RunDirectoryTest {
protected:
    // Starts the child committing `next`, waits until it stops at `step` and
    // kills it there with SIGKILL.
    void killChildAt(const char* step, const Ledger& next) { killWhenStopped(kChild, {run().string(), step, next.encode()}); }

    void resetRun() {
        std::filesystem::remove_all(run());
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
    }
};

TEST_F(JournalCrashTest, AKilledWriterLeavesTheOldOrTheNewLedgerWholeAndNothingElse) {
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
        EXPECT_EQ(entries(), kRunNames) << outcome.step;
        // The run opens whole, the writer lock died with the child, and the
        // next commit clears what the child left staged.
        DurableJournal reopened(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
        EXPECT_EQ(reopened.persisted(), outcome.newLedger ? newBytes : oldBytes) << outcome.step;
        reopened.restoredFrame(frame);
        EXPECT_EQ(entries(), kRunNames) << outcome.step;
    }
}

TEST_F(JournalCrashTest, AKilledWriterLeavesAnOwnedDisplayRunReadable) {
    for (const auto& outcome : kSteps) {
        resetRun();
        store(ownedDisplayLedger());
        const std::string oldBytes = readAll(journalFile());
        Ledger armed = ownedDisplayLedger();
        armed.ownedDisplay->dispatchArmed = true;

        killChildAt(outcome.step, armed);

        EXPECT_EQ(readAll(journalFile()), outcome.newLedger ? armed.encode() : oldBytes) << outcome.step;
        // Nothing may sit in an owned-display run but its known files, and nothing else does.
        EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check())
                      .ledger()
                      .ownedDisplay->dispatchArmed,
                  outcome.newLedger)
            << outcome.step;
    }
}

}  // namespace
