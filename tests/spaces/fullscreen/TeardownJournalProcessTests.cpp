#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/runs/RunHolds.h"
#include "platform/sim/SimState.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/spaces/fullscreen/TeardownJournalTest.h"
#include "tests/support/BuildPaths.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const std::string kChild = testBinaryDir() + "/tests/doubles/teardown-journal-child";
constexpr uint32_t kBuiltIn = 1;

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

// The driver in a child process over a real run directory, with the simulated
// Mac's built-in display as the physical display and a second display
// standing in for the private one.
class TeardownJournalProcessTest : public TeardownJournalTest {
protected:
    void SetUp() override {
        TeardownJournalTest::SetUp();
        sim::Display display;
        display.name = "Private";
        display.vendorID = 0x10AC;
        display.serial = 7;
        display.mode = {1920, 1080, 1920, 1080, 1};
        virtual_ = simulatedMac().transact([&](sim::SimState& state) { return state.addDisplay(display); });
        preimage_ = *displayPreimageBytes(kBuiltIn, virtual_);
    }

    std::vector<std::string> arguments(const char* stop) const {
        return {run().string(), std::to_string(kBuiltIn), std::to_string(virtual_), stop};
    }

    const std::string& preimage() const { return preimage_; }

    // Names in the run besides the teardown journal and the writer lock: what a killed write left behind.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& name : namesIn(run())) {
            if (name != NativeFullscreenTeardownJournal::kFileName && name != ".writer-lock") names.push_back(name);
        }
        return names;
    }

    void resetRun() {
        std::filesystem::remove_all(run());
        std::filesystem::create_directory(run());
        ::chmod(run().c_str(), 0700);
    }

private:
    uint32_t virtual_ = 0;
    std::string preimage_;
};

TEST_F(TeardownJournalProcessTest, ADriverEndsVerifiedWithTheAdaptersPreimagesAndFreesTheLock) {
    const pid_t child = startUntilStopped(kChild, arguments("created"));
    ASSERT_NE(child, 0);
    // Another process cannot take the writer lock while the teardown is under way.
    EXPECT_FALSE(newRunMayTakeWriterLock());
    EXPECT_FALSE(std::filesystem::exists(journalFile()));
    ASSERT_EQ(continueToExit(child), 0);

    const std::string bytes = readAll(journalFile());
    const auto ledger = NativeFullscreenTeardownJournal::decode(bytes);
    EXPECT_TRUE(ledger.verified);
    EXPECT_FALSE(ledger.held);
    EXPECT_EQ(ledger.minimumReader, NativeFullscreenTeardownJournal::kFinalVerificationReader);
    ASSERT_EQ(ledger.entries.size(), 3u);
    for (const auto& entry : ledger.entries) EXPECT_EQ(entry.postimage, preimage());
    // Two twelve-key display states, stored three times besides the binding's.
    const auto states = nlohmann::json::parse(preimage()).at("states");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].size(), 12u);
    EXPECT_EQ(ledger.binding.ownedPreimage, preimage());
    EXPECT_LE(bytes.size(), NativeFullscreenTeardownJournal::kSizeLimit);
    EXPECT_FALSE(NativeFullscreenTeardownJournal::requiresHold(run()));
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());
    EXPECT_TRUE(effectLockFree());
    EXPECT_TRUE(newRunMayTakeWriterLock());
}

TEST_F(TeardownJournalProcessTest, ADriverKilledAfterArmingSplitLeavesTheRunHeld) {
    killWhenStopped(kChild, arguments("armed-split"));

    const auto ledger = NativeFullscreenTeardownJournal::decode(readAll(journalFile()));
    EXPECT_TRUE(ledger.hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}));
    EXPECT_FALSE(ledger.held);
    EXPECT_TRUE(NativeFullscreenTeardownJournal::requiresHold(run()));
    EXPECT_EQ(journalErrorOf([] { RunHolds::requireNoPendingTeardown(); }), JournalError::Case::recoveryOnly);
    // The lock died with the process; the run itself still refuses new work.
    EXPECT_TRUE(effectLockFree());
    EXPECT_FALSE(newRunMayTakeWriterLock());
}

TEST_F(TeardownJournalProcessTest, ADriverKilledAtAnyStepOfAWriteLeavesTheOldOrTheNewFileWhole) {
    for (const auto& outcome : kSteps) {
        resetRun();
        killWhenStopped(kChild, arguments(outcome.step));

        const auto ledger = NativeFullscreenTeardownJournal::decode(readAll(journalFile()));
        if (outcome.newLedger) {
            EXPECT_TRUE(ledger.hasEntries({{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::unknown}}))
                << outcome.step;
        } else {
            EXPECT_TRUE(ledger.hasEntries({{Stage::normalize, Outcome::confirmed}})) << outcome.step;
        }
        // The write was staged outside the run: nothing else is left in it.
        EXPECT_EQ(leftovers(), std::vector<std::string>{}) << outcome.step;
        // Either way the teardown was never proven: the run holds.
        EXPECT_TRUE(NativeFullscreenTeardownJournal::requiresHold(run())) << outcome.step;
        EXPECT_TRUE(effectLockFree()) << outcome.step;
    }
}

}  // namespace
