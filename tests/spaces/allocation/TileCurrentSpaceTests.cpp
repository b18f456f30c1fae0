#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "tests/spaces/allocation/AllocationSessionTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;
using json = nlohmann::json;

// Editor's windows 10 and 20 alone on display 1's one desktop, after an
// allocation that had nothing to move.
class TileCurrentSpaceTest : public AllocationSessionTest {
protected:
    void SetUp() override {
        AllocationSessionTest::SetUp();
        prepare({10, 20}, std::nullopt);
    }

    // A fresh run over `numbers`, display 1 given `bounds` when set, arranged.
    void prepare(std::vector<uint32_t> numbers, std::optional<platform::Rect> bounds) {
        rebuild(std::move(numbers));
        if (bounds) change([&](sim::SimState& state) { state.displays[0].bounds = *bounds; });
        ASSERT_EQ(arrange(), std::nullopt);
        ASSERT_TRUE(session->complete());
    }
    std::optional<NativeSpaceFailure> tile() {
        return failureOf(session->tileCurrentSpace(1, [this] { return authority; }));
    }
    std::vector<FrameIntent> frames() const {
        return DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()).frameIntents();
    }
    // The usable area of display 1: the menu bar (25 points) and the Dock (70) left out.
    Rect usableArea() const {
        const auto bounds = simulatedMac().read().display(1)->bounds;
        return Rect{bounds.x, bounds.y + 25, bounds.width, bounds.height - 25 - 70};
    }
    // After the first axSetAttribute calls (`skip`), the app changes the window on
    // every accessibility answer for `reads` answers, then puts it at `settlesAt`
    // when given.
    void keepsChangingAfterItsWrites(uint32_t window, uint32_t skip, uint32_t reads, std::optional<Rect> settlesAt) {
        const json grow = json::array({{{"command", "growWindow"}, {"window", window}, {"width", 10}, {"height", 0}}});
        json commands = json::array(
            {{{"command", "addFault"}, {"operation", "axAttribute"}, {"effect", "mutate"}, {"value", grow}, {"count", reads}}});
        if (settlesAt) {
            const json frame{
                {"x", settlesAt->x}, {"y", settlesAt->y}, {"width", settlesAt->width}, {"height", settlesAt->height}};
            const json place = json::array({{{"command", "moveWindow"}, {"window", window}, {"frame", frame}}});
            commands.push_back({{"command", "addFault"}, {"operation", "axAttribute"}, {"effect", "mutate"}, {"value", place}});
        }
        change([&](sim::SimState& state) {
            SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::mutate, commands, skip);
        });
    }
};

TEST_F(TileCurrentSpaceTest, TwoWindowsStandSideBySideOrStackedWithAnEightPointGapAndARepeatWritesNothing) {
    struct Shape {
        const char* name;
        std::optional<platform::Rect> bounds;
        bool stacked;
    };
    for (const Shape& shape :
         {Shape{"landscape", std::nullopt, false}, Shape{"portrait", platform::Rect{0, 0, 982, 1512}, true}}) {
        SCOPED_TRACE(shape.name);
        prepare({10, 20}, shape.bounds);
        const Rect original10 = frameOf(10), original20 = frameOf(20);
        ASSERT_EQ(tile(), std::nullopt);

        const Rect area = usableArea(), first = frameOf(10), second = frameOf(20);
        if (shape.stacked) {
            EXPECT_EQ(first.x, area.x);
            EXPECT_EQ(second.x, area.x);
            EXPECT_EQ(first.width, area.width);
            EXPECT_EQ(first.y, area.y);
            EXPECT_EQ(second.y, first.y + first.height + 8);
            EXPECT_EQ(second.y + second.height, area.y + area.height);
        } else {
            EXPECT_EQ(first.y, area.y);
            EXPECT_EQ(second.y, area.y);
            EXPECT_EQ(first.height, area.height);
            EXPECT_EQ(first.x, area.x);
            EXPECT_EQ(second.x, first.x + first.width + 8);
            EXPECT_EQ(second.x + second.width, area.x + area.width);
        }
        const auto written = frames();
        ASSERT_EQ(written.size(), 2u);
        for (const auto& frame : written) {
            EXPECT_EQ(frame.phase, IntentPhase::confirmed);
            EXPECT_EQ(frame.space, app.desktop);
            EXPECT_EQ(frame.original, FrameBox::from(frame.window.id == 10 ? original10 : original20));
            ASSERT_TRUE(frame.applied.has_value());
            EXPECT_EQ(*frame.applied, FrameBox::from(frameOf(frame.window.id)));
        }

        // The same desktop, area and windows: the journal is not even rewritten.
        const std::string bytes = readAll(journalFile());
        ASSERT_EQ(tile(), std::nullopt);
        EXPECT_EQ(readAll(journalFile()), bytes);
        EXPECT_EQ(frameOf(10), first);
        // Remembered as tiled: a window the user moved since is left where it is.
        const platform::Rect moved{first.x + 40, first.y + 40, first.width, first.height};
        change([&](sim::SimState& state) { state.moveWindow(10, moved); });
        ASSERT_EQ(tile(), std::nullopt);
        EXPECT_EQ(readAll(journalFile()), bytes);
        EXPECT_EQ(frameOf(10), (Rect{moved.x, moved.y, moved.width, moved.height}));
    }
}

TEST_F(TileCurrentSpaceTest, OnlyAWindowThreePointsOrMoreFromItsCellGetsAFrameIntent) {
    const Rect area = usableArea();
    const double width = (area.width - 8) / 2;
    change([&](sim::SimState& state) {
        state.moveWindow(10, {area.x + 2.9, area.y, width, area.height});
        state.moveWindow(20, {area.x + width + 8 + 3.0, area.y, width, area.height});
    });
    ASSERT_EQ(tile(), std::nullopt);
    const auto written = frames();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].window.id, 20u);
    EXPECT_EQ(frameOf(10).x, area.x + 2.9);
    EXPECT_EQ(frameOf(20).x, area.x + width + 8);
}

TEST_F(TileCurrentSpaceTest, ThreeWindowsAloneOnTheDesktopAreRefusedBeforeAnyWrite) {
    change([&](sim::SimState& state) {
        sim::Window third;
        third.ownerPid = app.editor;
        third.spaces = {app.desktop};
        third.frame = {300, 80, 700, 500};
        third.subrole = "AXStandardWindow";
        third.tags = 0x1;
        state.nextWindowNumber = 30;
        state.addWindow(third);
    });
    const Rect before = frameOf(10);
    const auto failure = tile();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::capacity);
    EXPECT_STREQ(failure->what(), "The two-window layout could not fit or exceeded its finite operation bound.");
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(frameOf(10), before);
}

// The acceptance of a failed write: the intent stays unknown and holds the
// run, and no later tiling writes that window again.
TEST_F(TileCurrentSpaceTest, AFailedWriteStaysUnknownHoldsTheRunAndIsNeverWrittenAgain) {
    const Rect before = frameOf(10);
    change([](sim::SimState& state) { SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::fail); });
    const auto failure = tile();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::ax);

    const auto written = frames();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].window.id, 10u);
    EXPECT_EQ(written[0].phase, IntentPhase::effectUnknown);
    EXPECT_TRUE(RunHolds::refusesWriter(run(), std::nullopt, false, std::nullopt));
    EXPECT_FALSE(session->awaitingReview()) << "the current-desktop tiling leaves the session's hold to its journal";

    // Every later write would be counted by this rule.
    constexpr uint32_t kUncounted = 1000;
    change([](sim::SimState& state) {
        SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::fail, nullptr, kUncounted);
    });
    const std::string bytes = readAll(journalFile());
    EXPECT_EQ(journalErrorOf([&] { runTask(session->tileCurrentSpace(1, [this] { return authority; })); }),
              JournalError::Case::unresolved);
    EXPECT_EQ(readAll(journalFile()), bytes);
    const auto state = simulatedMac().read();
    ASSERT_TRUE(state.hasFault("axSetAttribute"));
    EXPECT_EQ(state.faults.back().skip, kUncounted) << "the unknown window was written again";
    EXPECT_EQ(frameOf(10), before);
}

TEST_F(TileCurrentSpaceTest, AFrameIsConfirmedWithTheReadingItSettledAt) {
    struct Settling {
        const char* name;
        uint32_t changingReads;
        bool settles;
    };
    for (const Settling& settling : {Settling{"late", 8, true}, Settling{"never", 1000, false}}) {
        SCOPED_TRACE(settling.name);
        prepare({10, 20}, std::nullopt);
        const Rect area = usableArea();
        const Rect target{area.x, area.y, (area.width - 8) / 2, area.height};
        // Window 10's size and position writes pass; then the app keeps changing it.
        keepsChangingAfterItsWrites(10, 1, settling.changingReads, settling.settles ? std::optional(target) : std::nullopt);
        const double start = platform::Clock::current().uptimeSeconds();
        const auto failure = tile();

        const auto written = frames();
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written[0].window.id, 10u);
        EXPECT_EQ(written[0].phase, IntentPhase::confirmed);
        ASSERT_TRUE(written[0].applied.has_value());
        if (settling.settles) {
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_EQ(*written[0].applied, FrameBox::from(target));
            EXPECT_EQ(written.size(), 2u);
        } else {
            // Thirteen readings, the last one journaled as what the write achieved.
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->value(), Case::capacity);
            EXPECT_GE(written[0].applied->width, target.width + 12 * 10);
            EXPECT_GE(platform::Clock::current().uptimeSeconds() - start, 1.2);
            EXPECT_EQ(written.size(), 1u) << "window 20 was not tiled after the failure";
        }
        change([](sim::SimState& state) { state.faults.clear(); });
    }
}

TEST_F(TileCurrentSpaceTest, ABusyIncompleteOrUnreadySessionIsLeftAlone) {
    // Not allocated yet: nothing happens, not even a refusal.
    rebuild({10, 20});
    const Rect before = frameOf(10);
    ASSERT_EQ(tile(), std::nullopt);
    EXPECT_EQ(frameOf(10), before);
    ASSERT_EQ(arrange(), std::nullopt);

    // While the session's own tiling runs, a second one returns at once
    // without taking the writer lock (which this process already holds).
    bool innerAsked = false, innerReturnedAtOnce = false;
    std::exception_ptr innerError;
    const auto authorityWatchingReentry = [&] {
        if (!innerAsked) {
            innerAsked = true;
            auto inner = detail::capture(session->tileCurrentSpace(1, [this] { return authority; }), &innerError);
            innerReturnedAtOnce = inner.isReady();
        }
        return authority;
    };
    ASSERT_EQ(failureOf(session->tileCurrentSpace(1, authorityWatchingReentry)), std::nullopt);
    EXPECT_TRUE(innerAsked);
    EXPECT_TRUE(innerReturnedAtOnce);
    EXPECT_FALSE(innerError) << "the second tiling tried to run";
    EXPECT_EQ(frames().size(), 2u);

    // A display without a current Space cannot be tiled.
    prepare({10, 20}, std::nullopt);
    change([](sim::SimState& state) { SimScenario::addFault(state, "currentSpace", sim::FaultEffect::fail); });
    EXPECT_EQ(tile()->value(), Case::unsupported);
    EXPECT_TRUE(frames().empty());
}

TEST_F(TileCurrentSpaceTest, AChangedAuthorityStopsBeforeTheFirstWrite) {
    const Rect before = frameOf(10);
    int reads = 0;
    const auto authorityChangingOnItsSecondRead = [this, &reads] {
        Authority now = authority;
        if (++reads > 1) now.inputEpoch += 1;  // the local user touched the Mac
        return now;
    };
    const auto failure = failureOf(session->tileCurrentSpace(1, authorityChangingOnItsSecondRead));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::cancelled);
    EXPECT_STREQ(failure->what(), "Desktop arrangement yielded to input or a changed operation.");
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(frameOf(10), before);
    // Neither the running mark nor the writer lock outlived it.
    ASSERT_EQ(tile(), std::nullopt);
    EXPECT_EQ(frames().size(), 2u);
}

}  // namespace
