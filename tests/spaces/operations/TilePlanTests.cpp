#include <gtest/gtest.h>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/operations/NativeSpaceTilePlan.h"
#include "tests/spaces/AdapterScenario.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using NativeCase = NativeSpaceFailure::Case;

NativeSpaceFailure nativeFailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NativeSpaceFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no failure";
    return NativeSpaceFailure(NativeCase::unknown);
}

struct Cell {
    int64_t slot;
    int64_t count;
    Rect bounds;
    Rect cell;
};

TEST(NativeSpaceTilePlanTest, CellsOfOneAndTwoWindows) {
    const std::vector<Cell> cells{
        {0, 1, {0, 25, 1000, 700}, {0, 25, 1000, 700}},
        {0, 2, {0, 25, 1000, 700}, {0, 25, 496, 700}},
        {1, 2, {0, 25, 1000, 700}, {504, 25, 496, 700}},
        {0, 2, {0, 25, 700, 1000}, {0, 25, 700, 496}},
        {1, 2, {0, 25, 700, 1000}, {0, 529, 700, 496}},
        {1, 2, {10, 20, 500, 500}, {10, 274, 500, 246}},  // square areas stack
    };
    for (const auto& c : cells) EXPECT_EQ(NativeSpaceTilePlan::target(c.slot, c.count, c.bounds), c.cell);
    for (const auto& [slot, count, bounds] : std::vector<std::tuple<int64_t, int64_t, Rect>>{
             {2, 3, {0, 0, 100, 100}}, {2, 2, {0, 0, 100, 100}}, {-1, 2, {0, 0, 100, 100}}, {0, 1, {0, 0, 0, 100}},
             {0, 0, {0, 0, 100, 100}}, {0, 1, {0, 0, 1e6, 100}}}) {
        const auto failure =
            nativeFailureOf([slot = slot, count = count, &bounds = bounds] { NativeSpaceTilePlan::target(slot, count, bounds); });
        EXPECT_EQ(failure, NativeCase::capacity);
        EXPECT_STREQ(failure.what(), "The two-window layout could not fit or exceeded its finite operation bound.");
    }
}

struct Placement {
    const char* name;
    Rect original;
    NativeFrameCapabilities capabilities;
    std::optional<Rect> placed;
};

TEST(NativeSpaceTilePlanTest, PlacesAWindowAsFarAsItCanChange) {
    const Rect cell{0, 25, 496, 700};
    const std::vector<Placement> placements{
        {"resizable and movable", {600, 100, 300, 200}, {true, true}, cell},
        {"fixed size inside its cell stays", {10, 40, 300, 200}, {true, false}, Rect{10, 40, 300, 200}},
        {"fixed size outside is centred", {600, 100, 300, 200}, {true, false}, Rect{98, 275, 300, 200}},
        {"fixed size too large", {0, 25, 800, 200}, {true, false}, std::nullopt},
        {"immovable but resizable at the cell's origin", {0, 25, 800, 900}, {false, true}, cell},
        {"neither settable, inside", {10, 40, 300, 200}, {false, false}, Rect{10, 40, 300, 200}},
    };
    for (const auto& p : placements) {
        EXPECT_EQ(NativeSpaceTilePlan::constrainedTarget(p.original, cell, p.capabilities), p.placed) << p.name;
    }
    EXPECT_EQ(nativeFailureOf([&] { NativeSpaceTilePlan::constrainedTarget({600, 100, 300, 200}, cell, {false, true}); }),
              NativeCase::unsupported);
    EXPECT_EQ(nativeFailureOf([&] { NativeSpaceTilePlan::constrainedTarget({600, 100, 0, 200}, cell, {true, true}); }),
              NativeCase::unsupported);
    EXPECT_EQ(nativeFailureOf([&] { NativeSpaceTilePlan::constrainedTarget({600, 100, 10, 20}, {0, 0, -5, 10}, {true, true}); }),
              NativeCase::unsupported);
}

TEST(NativeSpaceTilePlanTest, TilesOnlyVisibleWindowsAloneOnTheSpaceInNumberOrder) {
    const Window a{30, 7, 1}, b{12, 8, 1}, twoSpaces{5, 7, 1}, hidden{3, 7, 1}, elsewhere{4, 7, 1};
    Snapshot snapshot;
    snapshot.spaces = {Space{10, 1, true}, Space{11, 1, true}};
    snapshot.membership = {{a, {10}}, {b, {10}}, {twoSpaces, {10, 11}}, {hidden, {10}}, {elsewhere, {11}}};
    EXPECT_EQ(NativeSpaceTilePlan::windows(snapshot, {a, b, twoSpaces, elsewhere}, 10), (std::vector<Window>{b, a}));
    EXPECT_EQ(NativeSpaceTilePlan::windows(snapshot, {a, b, twoSpaces, elsewhere}, 11), (std::vector<Window>{elsewhere}));
}

}  // namespace
