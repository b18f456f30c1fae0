#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/calibration/StickyQualificationCache.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "tests/spaces/StoppedChild.h"
#include "tests/spaces/allocation/AllocationSessionTest.h"
#include "tests/support/BuildPaths.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;
using Action = NativeSpacesSession::LocalAction;
using json = nlohmann::json;

const std::string kChild = testBinaryDir() + "/tests/doubles/restore-child";

bool isReverse(const json& intent) { return intent.contains("reverseOf") && !intent.at("reverseOf").is_null(); }

// Editor's five windows on display 1's one desktop; an allocation moves 30
// and 40 to a new desktop and 50 to another.
class RestoreMoveTest : public AllocationSessionTest {
protected:
    std::optional<NativeSpaceFailure> restore(std::function<std::optional<LocalSpaceAuthority>()> local = [] {
        return LocalSpaceAuthority{7, 2};
    }) {
        return failureOf(session->restore(Action::authorized, std::move(local)));
    }
    // The bridge's move calls from now on are counted.
    void countMovesFromNow() {
        change([](sim::SimState& state) {
            state.faults.clear();
            countBridgedMoves(state);
        });
    }
    std::vector<json> reverses() const {
        std::vector<json> found;
        for (const auto& intent : storedIntents()) {
            if (isReverse(intent)) found.push_back(intent);
        }
        return found;
    }
    std::vector<FrameIntent> frames() const {
        return DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()).frameIntents();
    }
};

TEST_F(RestoreMoveTest, EveryMovedWindowGoesBackNewestFirstAndAMovedFrameIsPutBack) {
    const Rect original50 = frameOf(50);
    // The window server moves window 50 to a new position on the desktop it is moved to.
    const platform::Rect shifted{original50.x + 60, original50.y + 30, original50.width, original50.height};
    const json place =
        json::array({{{"command", "moveWindow"},
                      {"window", 50},
                      {"frame", {{"x", shifted.x}, {"y", shifted.y}, {"width", shifted.width}, {"height", shifted.height}}}}});
    change([&](sim::SimState& state) {
        state.faults.clear();
        SimScenario::addFault(state, "bridgedMovePerform", sim::FaultEffect::mutate, place, 2);
        countBridgedMoves(state);
    });
    ASSERT_EQ(arrange(), std::nullopt);
    ASSERT_EQ(frameOf(50), (Rect{shifted.x, shifted.y, shifted.width, shifted.height}));

    ASSERT_EQ(restore(), std::nullopt);
    for (uint32_t window : {10u, 20u, 30u, 40u, 50u}) EXPECT_EQ(spacesOf(window), std::set<uint64_t>{app.desktop}) << window;
    EXPECT_EQ(frameOf(50), original50);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 3u);
    EXPECT_EQ(simulatedMac().read().display(1)->currentSpace, app.desktop) << "the display is back where it was";
    EXPECT_FALSE(session->awaitingReview());

    const auto reversed = reverses();
    ASSERT_EQ(reversed.size(), 3u);
    std::vector<uint32_t> order;
    for (const auto& reverse : reversed) {
        order.push_back(reverse.at("command").at("move").at("_0").at("id").get<uint32_t>());
        EXPECT_EQ(reverse.at("phase"), "confirmed");
        EXPECT_EQ(reverse.at("moveDispatch").at("stage"), "returned");
        EXPECT_EQ(reverse.at("moveDispatch").at("result").at("attempted"), 1);
        EXPECT_TRUE(!reverse.contains("compatLease") || reverse.at("compatLease").is_null()) << "the lease was cleared";
        EXPECT_FALSE(reverse.at("after").is_null());
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{50, 40, 30}));

    // Only window 50 came back with the frame its move gave it.
    const auto written = frames();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].window.id, 50u);
    ASSERT_TRUE(written[0].moveRestoreOf.has_value());
    EXPECT_EQ(written[0].phase, IntentPhase::confirmed);
    EXPECT_TRUE(written[0].restored);
    EXPECT_EQ(written[0].original, FrameBox::from(original50));
    EXPECT_EQ(written[0].requested, FrameBox::from(original50));

    // Nothing is owed any more: a second restore sends nothing.
    ASSERT_EQ(restore(), std::nullopt);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 3u);
}

TEST_F(RestoreMoveTest, AWindowTheOwnerAlreadyMovedBackIsRelinquishedAndNotMoved) {
    ASSERT_EQ(arrange(), std::nullopt);
    change([&](sim::SimState& state) { state.moveWindowToSpace(40, app.desktop); });
    countMovesFromNow();
    ASSERT_EQ(restore(), std::nullopt);

    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 2u) << "only 30 and 50 are moved back";
    for (const auto& intent : storedIntents()) {
        if (!intent.at("command").contains("move") || isReverse(intent)) continue;
        const uint32_t window = intent.at("command").at("move").at("_0").at("id");
        EXPECT_EQ(intent.value("relinquished", json()).is_boolean() && intent.at("relinquished").get<bool>(), window == 40)
            << window;
    }
    for (const auto& reverse : reverses()) EXPECT_NE(reverse.at("command").at("move").at("_0").at("id"), 40);
    for (uint32_t window : {30u, 40u, 50u}) EXPECT_EQ(spacesOf(window), std::set<uint64_t>{app.desktop}) << window;
}

// The moves that lapsed validity passed over are still owed: the restore does
// not return as if the windows were back, and a later one reverses them.
TEST_F(RestoreMoveTest, MovesPassedOverOnceValidityLapsedEndTheRestoreCancelledAndStayOwed) {
    ASSERT_EQ(arrange(), std::nullopt);
    countMovesFromNow();
    int reads = 0;
    // The admission and the effect authority read epoch 2; every later check reads 3.
    auto lapsing = [&]() -> std::optional<LocalSpaceAuthority> { return LocalSpaceAuthority{7, ++reads > 2 ? 3u : 2u}; };
    const auto failure = restore(lapsing);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::cancelled);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 0u);
    EXPECT_TRUE(reverses().empty());
    EXPECT_NE(spacesOf(50), std::set<uint64_t>{app.desktop});
    EXPECT_FALSE(session->awaitingReview()) << "nothing was left unknown";
    const DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly());
    EXPECT_TRUE(RunHolds::hasRecoverableAuthority(journal));

    ASSERT_EQ(restore(), std::nullopt);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 3u);
    for (uint32_t window : {30u, 40u, 50u}) EXPECT_EQ(spacesOf(window), std::set<uint64_t>{app.desktop}) << window;
}

TEST_F(RestoreMoveTest, ATaggedHomeDesktopLeavesTheReverseUnknownBeforeAnythingIsSent) {
    ASSERT_EQ(arrange(), std::nullopt);
    countMovesFromNow();
    change([&](sim::SimState& state) { state.setSpaceCompatID(app.desktop, 77); });
    const auto failure = restore();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::unknown);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 0u);
    const auto reversed = reverses();
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed[0].at("phase"), "effectUnknown");
    EXPECT_EQ(reversed[0].at("moveDispatch").at("stage"), "notEntered");
    EXPECT_TRUE(session->awaitingReview());
}

// A crash between a reverse's send and its proof: the run is held, and the
// next session replays nothing.
TEST_F(RestoreMoveTest, AChildKilledBeforeItsReverseIsProvenLeavesTheRunHeldAndNothingIsReplayed) {
    session.reset();
    std::filesystem::remove(journalFile());  // the run is the child's, fresh
    // The child qualifies sticky windows through its own calibration child.
    std::filesystem::remove(StickyQualificationCache::directory() / StickyQualificationCache::kFileName);
    killWhenStopped(kChild, {run().string(), "1"});
    const auto reversed = reverses();
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed[0].at("phase"), "effectUnknown");
    EXPECT_EQ(reversed[0].at("moveDispatch").at("stage"), "returned");
    EXPECT_TRUE(RunHolds::refusesWriter(run(), std::nullopt, false, std::nullopt));

    countMovesFromNow();
    const std::string bytes = readAll(journalFile());
    session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    EXPECT_TRUE(session->awaitingReview());
    EXPECT_EQ(journalErrorOf([&] { runTask(session->restore(Action::authorized, [] {
                                       return LocalSpaceAuthority{7, 2};
                                   })); }),
              JournalError::Case::recoveryOnly);
    EXPECT_EQ(readAll(journalFile()), bytes);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 0u);
}

}  // namespace
