#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/allocation/NativeAllocationMoveGeometry.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/visits/RestoreDesktopVisit.h"
#include "tests/spaces/ScriptedVisitAdapter.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

const Rect kFrame{100, 100, 800, 600};

// Window 41 was moved from desktop 10 to desktop 11 of display 1 and the move
// confirmed; the display still shows desktop 10.
class AllocationMoveGeometryTest : public RunDirectoryTest {
protected:
    void SetUp() override {
        RunDirectoryTest::SetUp();
        adapter = std::make_shared<ScriptedVisitAdapter>();
        adapter->desktop = twoDisplays();
        adapter->currents = {{1, 10}, {2, 20}};
        adapter->displayBounds = {{1, Rect{0, 25, 1512, 957}}, {2, Rect{0, 25, 1512, 957}}};
        adapter->frames = {{window(41), kFrame}, {window(42), Rect{200, 150, 700, 500}}};
        journal = std::make_unique<DurableJournal>(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        id = journal->prepare(Command::move(window(41), 10, 11), adapter->desktop, Authority{7, 3, true});
        journal->recordMoveQualification(id, kFrame, std::nullopt, std::nullopt, std::nullopt);
        journal->markUnknown(id);
        after = movedTo(adapter->desktop, window(41), 11);
        adapter->desktop = after;
        journal->reconcile(id, after, Authority{7, 3, true});
        navigation = std::make_unique<RestoreDesktopVisit>(adapter, run(), 1, DesktopVisitJournal::kSingletonVisits, false,
                                                           RunRetirementReceipts::check());
        navigation->beginPhase(std::nullopt, false, [] { return true; });
    }

    Snapshot accept(
        const platform::Uuid& intent, const Window& moved, uint64_t target, const Snapshot& proven,
        std::function<bool()> valid = [] { return true; }) {
        return runTask(NativeAllocationMoveGeometry::accept(intent, moved, target, proven, *adapter, *navigation, *journal,
                                                            std::move(valid)));
    }
    std::optional<FrameBox> acceptedFrame() const {
        for (const auto& intent : journal->intents()) {
            if (intent.id == id && intent.moveQualification) return intent.moveQualification->acceptedFrame;
        }
        return std::nullopt;
    }

    std::shared_ptr<ScriptedVisitAdapter> adapter;
    std::unique_ptr<DurableJournal> journal;
    std::unique_ptr<RestoreDesktopVisit> navigation;
    platform::Uuid id;
    Snapshot after;
};

TEST_F(AllocationMoveGeometryTest, TheFrameOnTheTargetIsRecordedAsItIs) {
    adapter->frames[window(41)] = Rect{140, 90, 800, 600};
    const Snapshot there = accept(id, window(41), 11, after);
    EXPECT_EQ(adapter->presses, std::vector<uint64_t>{11});
    EXPECT_EQ(adapter->currents[1], 11u);
    EXPECT_EQ(there, after);
    EXPECT_EQ(acceptedFrame(), FrameBox::from(Rect{140, 90, 800, 600}));
    EXPECT_EQ(adapter->frames[window(41)], (Rect{140, 90, 800, 600})) << "nothing is written";
}

TEST_F(AllocationMoveGeometryTest, AClaimTheJournalDoesNotHoldIsRefusedBeforeAnyNavigation) {
    Snapshot twice = after;
    twice.membership[window(41)] = {10, 11};
    const struct {
        const char* name;
        platform::Uuid intent;
        Window moved;
        uint64_t target;
        Snapshot proven;
        bool valid;
    } claims[] = {
        {"no such intent", platform::Uuid::random(), window(41), 11, after, true},
        {"another window", id, window(42), 11, after, true},
        {"another target", id, window(41), 10, after, true},
        {"the fullscreen Space", id, window(41), 12, movedTo(after, window(41), 12), true},
        {"another proof", id, window(41), 11, twice, true},
        {"the gate closed", id, window(41), 11, after, false},
    };
    for (const auto& claim : claims) {
        EXPECT_EQ(
            journalErrorOf([&] { accept(claim.intent, claim.moved, claim.target, claim.proven, [&] { return claim.valid; }); }),
            JournalError::Case::invalidProof)
            << claim.name;
    }
    EXPECT_TRUE(adapter->presses.empty());
    EXPECT_EQ(acceptedFrame(), std::nullopt);
}

TEST_F(AllocationMoveGeometryTest, ADesktopThatChangedSinceTheProofRecordsNothing) {
    // Another window moved after the proof; the navigation itself goes as planned.
    adapter->desktop.membership[window(42)] = {10};
    try {
        accept(id, window(41), 11, after);
        FAIL() << "a changed desktop was accepted";
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure.value(), NativeSpaceFailure::Case::identityChanged);
    }
    EXPECT_EQ(acceptedFrame(), std::nullopt);
}

}  // namespace
