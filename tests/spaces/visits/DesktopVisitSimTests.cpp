#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/visits/NativeDesktopVisitAdapter.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "native/SpacesRuntime/SpaceWriterLock.h"
#include "platform/files/Directories.h"
#include "tests/spaces/AdapterScenario.h"
#include "tests/spaces/RunFixtures.h"
#include "tests/support/RunTask.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "tests/support/BuildPaths.h"

extern char** environ;

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Phase = DesktopVisitRecord::Phase;

const std::string kChild = testBinaryDir() + "/tests/doubles/visit-press-child";

// The desktop scenario's machine (desktops 1 to 3 and a fullscreen Space on
// one display, desktop 1 current) with the navigator's run made under the
// Spaces run root, where the writer lock's scan sees it.
class DesktopVisitSimTest : public AdapterScenarioTest {
protected:
    void SetUp() override {
        AdapterScenarioTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        directory = NativeSpaceStorage::newRun();
    }

    std::unique_ptr<RestoreDesktopVisit> navigator(NativeSpaceAdapter& native, bool navigationOnly = false) {
        return std::make_unique<RestoreDesktopVisit>(std::make_shared<NativeDesktopVisitAdapter>(native), directory, 1,
                                                     DesktopVisitJournal::kRestoreVisits, navigationOnly,
                                                     RunRetirementReceipts::check());
    }
    DesktopVisitLedger onDisk() const { return DesktopVisitJournal::decode(readAll(directory / DesktopVisitJournal::kRestoreVisits)); }
    sim::SimState machine() const {
        return simulatedMac().transact([](sim::SimState& state) { return state; });
    }
    std::vector<std::string> presses() const { return machine().missionControl.presses; }
    uint64_t currentSpace() const { return machine().display(1)->currentSpace; }
    std::filesystem::path directory;
};

TEST_F(DesktopVisitSimTest, SelectingDesktop2LeavesOneConfirmedVisitAndNoHold) {
    NativeSpaceAdapter native(NativeSpacePolicy::ownerQualification, directory);
    const auto visit = navigator(native);
    const Snapshot observed = runTask(visit->select(scenario.d2, false, [] { return true; }));

    EXPECT_EQ(currentSpace(), scenario.d2);
    EXPECT_EQ(presses(), std::vector<std::string>{"mc.space/" + std::to_string(scenario.d2)});
    const DesktopVisitLedger ledger = onDisk();
    EXPECT_EQ(ledger.original, scenario.d1);
    ASSERT_EQ(ledger.visits.size(), 1u);
    EXPECT_EQ(ledger.visits[0].from, scenario.d1);
    EXPECT_EQ(ledger.visits[0].to, scenario.d2);
    EXPECT_EQ(ledger.visits[0].phase, Phase::confirmed);
    EXPECT_EQ(ledger.visits[0].observedSpaces, observed.spaces);
    EXPECT_FALSE(visit->unknown());
    EXPECT_FALSE(RunHolds::visitJournalsHold(directory));
    EXPECT_TRUE(newRunMayTakeWriterLock());

    // Back through the raw reading alone.
    runTask(visit->select(scenario.d1, true, [] { return true; }));
    EXPECT_EQ(currentSpace(), scenario.d1);
    ASSERT_EQ(onDisk().visits.size(), 2u);
    EXPECT_EQ(onDisk().visits[1].phase, Phase::confirmed);
    EXPECT_EQ(onDisk().visits[1].from, scenario.d2);
}

TEST_F(DesktopVisitSimTest, AChildKilledBetweenTheUnknownRecordAndItsConfirmationLeavesTheRunHeld) {
    const std::string run = directory.string();
    const std::string target = std::to_string(scenario.d2);
    char display[] = "1";
    char* argv[] = {const_cast<char*>(kChild.c_str()), const_cast<char*>(run.c_str()), display, const_cast<char*>(target.c_str()),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kChild.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the child did not reach its press (status " << status << ")";
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    const DesktopVisitLedger ledger = onDisk();
    ASSERT_EQ(ledger.visits.size(), 1u);
    EXPECT_EQ(ledger.visits[0].phase, Phase::unknown);
    EXPECT_EQ(ledger.visits[0].from, scenario.d1);
    EXPECT_EQ(ledger.visits[0].to, scenario.d2);
    EXPECT_FALSE(ledger.visits[0].observedSpaces);
    EXPECT_TRUE(RunHolds::visitJournalsHold(directory));
    EXPECT_FALSE(newRunMayTakeWriterLock());
    EXPECT_EQ(presses(), std::vector<std::string>{"mc.space/" + target});
    EXPECT_EQ(currentSpace(), scenario.d2);
}

TEST_F(DesktopVisitSimTest, APressThatLandsElsewhereStaysUnknownAndIsNeverRepeated) {
    change([&](sim::SimState& state) { state.missionControl.pressLandsOn = scenario.d3; });
    NativeSpaceAdapter native(NativeSpacePolicy::ownerQualification, directory);
    const auto visit = navigator(native);
    EXPECT_EQ(failureOf([&] { runTask(visit->select(scenario.d2, false, [] { return true; })); }).value(),
              NativeSpaceFailure::Case::unknown);
    ASSERT_EQ(onDisk().visits.size(), 1u);
    EXPECT_EQ(onDisk().visits[0].phase, Phase::unknown);
    EXPECT_TRUE(visit->unknown());
    EXPECT_TRUE(RunHolds::visitJournalsHold(directory));

    change([&](sim::SimState& state) {
        state.missionControl.pressLandsOn.reset();
        state.setCurrentSpace(1, scenario.d1);
    });
    EXPECT_EQ(journalErrorOf([&] { runTask(visit->select(scenario.d2, false, [] { return true; })); }), JournalError::Case::unresolved);
    EXPECT_EQ(presses(), std::vector<std::string>{"mc.space/" + std::to_string(scenario.d2)});
}

TEST_F(DesktopVisitSimTest, AFrameThatDriftedFailsThePreflightBeforeAnyFrameIsWritten) {
    const auto intent = [&](const char* id, uint32_t number, uint64_t space, Rect applied) {
        return appliedFrameIntent(id, scenario.editorWindow(number), space, applied);
    };
    const FrameIntent onFirst = intent("A1111111-1111-4111-8111-111111111111", scenario.first, scenario.d1, Rect{100, 100, 800, 600});
    const auto windowsBefore = machine().windows;
    {
        NativeSpaceAdapter native(NativeSpacePolicy::ownerQualification, directory);
        const auto visit = navigator(native);
        const FrameIntent drifted =
            intent("B2222222-2222-4222-8222-222222222222", scenario.elsewhere, scenario.d2, Rect{40, 40, 700, 503.5});
        EXPECT_EQ(journalErrorOf([&] { runTask(visit->preflightFrames({onFirst, drifted}, {}, [] { return true; })); }),
                  JournalError::Case::invalidProof);
        EXPECT_EQ(presses(), std::vector<std::string>{"mc.space/" + std::to_string(scenario.d2)}) << "desktop 2 was visited";
    }
    const auto windowsAfter = machine().windows;
    ASSERT_EQ(windowsAfter.size(), windowsBefore.size());
    for (size_t index = 0; index < windowsBefore.size(); ++index) EXPECT_EQ(windowsAfter[index].frame, windowsBefore[index].frame);

    // Within 3 points the same frames pass.
    std::filesystem::remove(directory / DesktopVisitJournal::kRestoreVisits);
    change([&](sim::SimState& state) { state.setCurrentSpace(1, scenario.d1); });
    NativeSpaceAdapter native(NativeSpacePolicy::ownerQualification, directory);
    const auto visit = navigator(native);
    const FrameIntent close = intent("C3333333-3333-4333-8333-333333333333", scenario.elsewhere, scenario.d2, Rect{40, 40, 700, 502.5});
    runTask(visit->preflightFrames({onFirst, close}, {}, [] { return true; }));
}

// A navigation-only reading binds no window: the frames are read on each
// desktop visited, after a full reading there has bound its windows.
TEST_F(DesktopVisitSimTest, ANavigationOnlyPreflightReadsTheFramesOfTheDesktopsItVisits) {
    const FrameIntent onFirst = appliedFrameIntent("A1111111-1111-4111-8111-111111111111", scenario.editorWindow(scenario.first),
                                                   scenario.d1, Rect{100, 100, 800, 600});
    const FrameIntent elsewhere = appliedFrameIntent(
        "C3333333-3333-4333-8333-333333333333", scenario.editorWindow(scenario.elsewhere), scenario.d2, Rect{40, 40, 700, 500});
    NativeSpaceAdapter native(NativeSpacePolicy::ownerQualification, directory);
    const auto visit = navigator(native, true);
    runTask(visit->preflightFrames({onFirst, elsewhere}, {}, [] { return true; }));
    EXPECT_EQ(presses(), std::vector<std::string>{"mc.space/" + std::to_string(scenario.d2)});
}

}  // namespace
