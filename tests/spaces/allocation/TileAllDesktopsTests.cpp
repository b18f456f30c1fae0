#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "tests/spaces/allocation/AllocationSessionTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;

// The tiling of every desktop of display 1 after an allocation of Editor's windows.
class TileAllDesktopsTest : public AllocationSessionTest {
protected:
    std::optional<NativeSpaceFailure> tileAll() {
        return failureOf(session->tileAllDesktops(1, [this] { return authority; }));
    }
    std::optional<NativeSpaceFailure> arrangeLocal(platform::CancellationToken cancellation = {}) {
        return failureOf(session->arrangeLocal(
            1,
            [] {
                return std::optional<LocalSpaceAuthority>({7, 2});
            },
            std::move(cancellation)));
    }
    std::vector<FrameIntent> frames() const {
        return DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()).frameIntents();
    }
    Rect usableArea() const {
        const auto bounds = simulatedMac().read().display(1)->bounds;
        return Rect{bounds.x, bounds.y + 25, bounds.width, bounds.height - 25 - 70};
    }
    // The cell of `slot` among `count` windows on a landscape display.
    Rect landscapeCell(int slot, int count) const {
        const Rect area = usableArea();
        if (count == 1) return area;
        const double width = (area.width - 8) / 2;
        return Rect{area.x + slot * (width + 8), area.y, width, area.height};
    }
    bool fitExists() const { return std::filesystem::exists(run() / DesktopVisitJournal::kVisits); }
    // Window 20 becomes too wide for half the display and cannot be resized:
    // beside window 10 it needs a desktop of its own.
    void makeTwentyTooWideForItsHalf() {
        change([](sim::SimState& state) {
            for (auto& window : state.windows) {
                if (window.number != 20) continue;
                window.sizeSettable = false;
                window.frame = {200, 80, 900, 500};
            }
        });
    }
};

TEST_F(TileAllDesktopsTest, ArrangeLocalTilesEveryDesktopAndStacksThemOnAPortraitDisplay) {
    change([](sim::SimState& state) { state.displays[0].bounds = {0, 0, 982, 1512}; });
    const platform::CancellationToken firstTask;
    ASSERT_EQ(arrangeLocal(firstTask), std::nullopt);

    const auto spaces = desktops();
    ASSERT_EQ(spaces.size(), 3u);
    const Rect area = usableArea();
    const double height = (area.height - 8) / 2;
    // Two windows stacked on each of the first two desktops, the fifth alone filling its own.
    const std::map<uint32_t, Rect> expected{
        {10, {area.x, area.y, area.width, height}},
        {20, {area.x, area.y + height + 8, area.width, height}},
        {30, {area.x, area.y, area.width, height}},
        {40, {area.x, area.y + height + 8, area.width, height}},
        {50, area},
    };
    for (const auto& [number, frame] : expected) EXPECT_EQ(frameOf(number), frame) << number;
    EXPECT_EQ(spacesOf(50), std::set<uint64_t>{spaces[2]});
    const auto written = frames();
    ASSERT_EQ(written.size(), 5u);
    for (const auto& frame : written) {
        EXPECT_EQ(frame.phase, IntentPhase::confirmed) << frame.window.id;
        EXPECT_EQ(frame.applied, FrameBox::from(expected.at(frame.window.id))) << frame.window.id;
    }
    for (const auto& intent : storedIntents()) {
        EXPECT_EQ(intent.at("authority"), (nlohmann::json{{"generation", 7}, {"inputEpoch", 2}, {"leaseValid", true}}));
    }
    EXPECT_EQ(simulatedMac().read().display(1)->currentSpace, app.desktop);
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_FALSE(session->allDesktopFitRestored());

    // Tiling again only refits the fit: every window is in its cell, so no
    // frame is journaled. The task that built the fit has ended by then; the
    // refit runs under its own caller's cancellation.
    firstTask.cancel();
    const std::string bytes = readAll(journalFile());
    ASSERT_EQ(tileAll(), std::nullopt);
    EXPECT_EQ(readAll(journalFile()), bytes);
    EXPECT_FALSE(session->awaitingReview());
}

TEST_F(TileAllDesktopsTest, NothingIsTiledBeforeAnAllocationCompleted) {
    const auto failure = tileAll();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::unknown);
    EXPECT_STREQ(failure->what(), "A desktop effect was not confirmed. It will not be replayed.");
    EXPECT_FALSE(fitExists());
    EXPECT_FALSE(session->awaitingReview());

    // An allocation that fails leaves the tiling of the local arrangement out.
    change([](sim::SimState& state) { state.missionControl.addCreatesNothing = true; });
    EXPECT_EQ(arrangeLocal()->value(), Case::unknown);
    EXPECT_FALSE(fitExists());
    EXPECT_TRUE(frames().empty());
}

TEST_F(TileAllDesktopsTest, AnAllocatedWindowThatLeftItsDesktopStopsTheTilingBeforeAnyFit) {
    rebuild({10, 20});
    ASSERT_EQ(arrange(), std::nullopt);
    uint64_t second = 0;
    change([&](sim::SimState& state) {
        second = state.addSpace(1, sim::SpaceType::ordinary);
        for (auto& window : state.windows) {
            if (window.number == 10) window.spaces = {app.desktop, second};
        }
    });
    const auto failure = tileAll();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::identityChanged);
    EXPECT_FALSE(fitExists());
    EXPECT_FALSE(session->awaitingReview());
    EXPECT_TRUE(frames().empty());
}

// A pair where window 20 cannot take its half: the fit puts back what it
// wrote, the allocation gives window 20 a desktop of its own, and the fit
// continues there. Also when the fit had written nothing, since window 10
// already sat in its cell.
TEST_F(TileAllDesktopsTest, AWindowThatCannotShareItsDesktopGetsOneOfItsOwnAndTheFitContinues) {
    for (const bool tenInItsCell : {false, true}) {
        SCOPED_TRACE(tenInItsCell ? "nothing written" : "a frame written and put back");
        rebuild({10, 20});
        makeTwentyTooWideForItsHalf();
        if (tenInItsCell) change([&](sim::SimState& state) { state.moveWindow(10, toPlatform(landscapeCell(0, 2))); });
        ASSERT_EQ(arrange(), std::nullopt);
        ASSERT_EQ(tileAll(), std::nullopt);

        const auto spaces = desktops();
        ASSERT_EQ(spaces.size(), 2u);
        EXPECT_EQ(spacesOf(10), std::set<uint64_t>{app.desktop});
        EXPECT_EQ(spacesOf(20), std::set<uint64_t>{spaces[1]});
        // Alone, window 10 fills its desktop; window 20 fits its own as it is and keeps its frame.
        EXPECT_EQ(frameOf(10), landscapeCell(0, 1));
        EXPECT_EQ(frameOf(20), (Rect{200, 80, 900, 500}));
        EXPECT_FALSE(session->allDesktopFitRestored());
        EXPECT_FALSE(session->awaitingReview());
        EXPECT_EQ(simulatedMac().read().display(1)->currentSpace, app.desktop);
        std::map<uint32_t, size_t> intentsOf;
        for (const auto& frame : frames()) {
            ++intentsOf[frame.window.id];
            EXPECT_EQ(frame.phase, IntentPhase::confirmed);
        }
        EXPECT_EQ(intentsOf[20], 0u);
        EXPECT_EQ(intentsOf[10], tenInItsCell ? 1u : 2u) << "a half restored, then the whole desktop";
        const auto intents = storedIntents();
        ASSERT_EQ(intents.size(), 2u) << "one create and one move";
        EXPECT_EQ(intents[1].at("command").at("move").at("_0").at("id"), 20);
    }
}

TEST_F(TileAllDesktopsTest, ASingletonAllocationThatFailsHoldsTheSessionWithTheFitRestored) {
    rebuild({10, 20});
    makeTwentyTooWideForItsHalf();
    const Rect before = frameOf(10);
    ASSERT_EQ(arrange(), std::nullopt);
    change([](sim::SimState& state) { state.missionControl.addCreatesNothing = true; });
    EXPECT_EQ(tileAll()->value(), Case::unknown);

    EXPECT_TRUE(session->awaitingReview());
    EXPECT_TRUE(session->allDesktopFitRestored()) << "the fit already put its frame back";
    EXPECT_EQ(frameOf(10), before);
    EXPECT_EQ(tileAll()->value(), Case::unknown);
}

TEST_F(TileAllDesktopsTest, ATiledSessionMovesNoOtherWindow) {
    rebuild({10, 20});
    change([&](sim::SimState& state) {
        state.moveWindow(10, toPlatform(landscapeCell(0, 2)));
        state.moveWindow(20, toPlatform(landscapeCell(1, 2)));
    });
    ASSERT_EQ(arrange(), std::nullopt);
    ASSERT_EQ(tileAll(), std::nullopt);
    ASSERT_TRUE(fitExists());
    ASSERT_TRUE(frames().empty()) << "nothing needed a frame";

    try {
        session->previewExistingMove(1);
        ADD_FAILURE() << "a tiled session offered a move";
    } catch (const NativeSpaceFailure& failure) {
        EXPECT_EQ(failure.value(), Case::unknown);
    }
    EXPECT_FALSE(session->canDiscardEmptyMoveAttempt());
}

}  // namespace
