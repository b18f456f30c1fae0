#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/NativeOwnedDisplayOwnerAbsence.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "platform/process/ProcessTable.h"
#include "tests/spaces/RunFixtures.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "tests/support/BuildPaths.h"

extern char** environ;

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const std::string kChild = testBinaryDir() + "/tests/doubles/writer-lock-child";

// Whether acquiring the lock here, in this process, is refused as busy or blocked.
bool refused(const std::optional<std::filesystem::path>& recovering, bool allowDirtySiblings) {
    SpaceWriterLock lock;
    try {
        lock.acquire(recovering, allowDirtySiblings);
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure, NativeSpaceFailure::Case::unknown);
        EXPECT_EQ(failure.errorDescription(), "A desktop effect was not confirmed. It will not be replayed.");
        return true;
    }
    return false;
}

class WriterLockProcessTest : public SpacesRootTest {
protected:
    // Starts the child in `mode` on `run` and waits until it stopped itself
    // holding the lock with its effect recorded.
    pid_t startHolder(const char* mode, const std::filesystem::path& run) {
        const std::string directory = run.string();
        char* argv[] = {const_cast<char*>(kChild.c_str()), const_cast<char*>(mode), const_cast<char*>(directory.c_str()), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, kChild.c_str(), nullptr, nullptr, argv, environ), 0);
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        EXPECT_TRUE(WIFSTOPPED(status)) << "the child ended instead (status " << status << ")";
        return pid;
    }

    void killHolder(pid_t pid) {
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
};

TEST_F(WriterLockProcessTest, AWriterKilledWithAnUnknownMoveLeavesItsRunHolding) {
    const auto r1 = NativeSpaceStorage::newRun();
    const pid_t a = startHolder("unknown-move", r1);
    // While A lives the lock is its own: refused at once, whatever is asked.
    EXPECT_TRUE(refused(std::nullopt, true));
    killHolder(a);

    // A's lock died with it; its unknown move now holds R1 against every other run.
    EXPECT_TRUE(refused(std::nullopt, false));
    EXPECT_TRUE(refused(NativeSpaceStorage::newRun(), false));
    EXPECT_EQ(NativeSpaceStorage::recoverableRuns(), std::vector<std::filesystem::path>{r1});
    // A forward hold does not stop a caller that allows dirty siblings, nor R1's own recovery.
    EXPECT_FALSE(refused(std::nullopt, true));
    EXPECT_FALSE(refused(r1, false));

    DurableJournal reopened(r1, JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_TRUE(reopened.recovered());
    ASSERT_EQ(reopened.intents().size(), 1u);
    EXPECT_EQ(reopened.intents().front().phase, IntentPhase::effectUnknown);
    EXPECT_TRUE(RunHolds::journalHoldsForward(reopened));
}

TEST_F(WriterLockProcessTest, AnOwnerKilledWithAnArmedDisplayBlocksEvenDirtySiblingCallers) {
    const auto r1 = NativeSpaceStorage::newRun();
    const pid_t owner = startHolder("armed-owned-display", r1);
    killHolder(owner);

    EXPECT_TRUE(refused(std::nullopt, true));
    EXPECT_TRUE(refused(NativeSpaceStorage::newRun(), true));
    EXPECT_FALSE(refused(r1, false));
    EXPECT_EQ(NativeSpaceStorage::recoverableRuns(), std::vector<std::filesystem::path>{r1});
    DurableJournal reopened(r1, JournalOpening::existingOnly, RunRetirementReceipts::check());
    ASSERT_TRUE(reopened.ledger().ownedDisplay);
    EXPECT_TRUE(reopened.ledger().ownedDisplay->dispatchArmed);
    EXPECT_TRUE(RunHolds::ownedDisplayHolds(reopened));

    // The process table proves the recorded owner gone, and would not for a live one.
    const auto binding = reopened.ledger().ownedDisplay->binding;
    ASSERT_EQ(binding.ownerPID, owner);
    const auto gone = NativeOwnedDisplayOwnerAbsence::read(binding.ownerPID, binding.ownerBirth);
    EXPECT_NO_THROW(NativeOwnedDisplayOwnerAbsence::validate(gone, binding.ownerPID, binding.ownerBirth));
    const int32_t parent = ::getppid();
    const uint64_t parentBirth = platform::ProcessTable::current().birth(parent);
    const auto live = NativeOwnedDisplayOwnerAbsence::read(parent, parentBirth);
    EXPECT_EQ(live.firstBytes, platform::kProcessEntryBytes);
    EXPECT_EQ(journalErrorOf([&] { NativeOwnedDisplayOwnerAbsence::validate(live, parent, parentBirth); }),
              JournalError::Case::invalidProof);
}

}  // namespace
