#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "native/App/layout/WindowLayoutPlan.h"

namespace vantoro {
namespace {

using platform::Rect;
using Pages = std::vector<std::vector<std::string>>;

TEST(WindowLayoutPlanTest, PagesHoldAtMostTwoIdsInOrder) {
    EXPECT_EQ(WindowLayoutPlan::pages({"a", "b", "c", "d", "e"}), (Pages{{"a", "b"}, {"c", "d"}, {"e"}}));
    EXPECT_EQ(WindowLayoutPlan::pages({"a", "b"}), (Pages{{"a", "b"}}));
    EXPECT_TRUE(WindowLayoutPlan::pages({}).empty());
}

TEST(WindowLayoutPlanTest, FramesSplitAlongTheLongerSideWithAGap) {
    struct Case {
        int count;
        Rect area;
        std::vector<Rect> frames;
    };
    const std::vector<Case> cases = {
        {1, {10, 20, 1600, 900}, {{10, 20, 1600, 900}}},
        {2, {0, 0, 1600, 900}, {{0, 0, 796, 900}, {804, 0, 796, 900}}},
        {2, {0, 0, 1000, 1000}, {{0, 0, 1000, 496}, {0, 504, 1000, 496}}},
        {3, {100, 50, 1600, 900}, {{100, 50, 796, 900}, {904, 50, 796, 900}}},
        {0, {0, 0, 1600, 900}, {}},
        {2, {0, 0, 0, 900}, {}},
        {1, {0, 0, 1600, -1}, {}},
    };
    for (const auto& c : cases) {
        const auto frames = WindowLayoutPlan::frames(c.count, c.area);
        EXPECT_EQ(frames, c.frames) << c.count << " in " << c.area.width << "x" << c.area.height;
    }
}

TEST(WindowLayoutPlanTest, SameAllowsLessThanThreePointsInEachComponent) {
    const Rect base{100, 100, 800, 600};
    EXPECT_TRUE(WindowLayoutPlan::same(base, Rect{102.9, 100, 800, 600}));
    EXPECT_TRUE(WindowLayoutPlan::same(base, Rect{100, 97.1, 802.9, 597.1}));
    EXPECT_FALSE(WindowLayoutPlan::same(base, Rect{103, 100, 800, 600}));
    EXPECT_FALSE(WindowLayoutPlan::same(base, Rect{100, 100, 800, 603}));
    EXPECT_FALSE(WindowLayoutPlan::same(base, Rect{std::nan(""), 100, 800, 600}));
    EXPECT_FALSE(WindowLayoutPlan::same(base, Rect{100, std::numeric_limits<double>::infinity(), 800, 600}));
    EXPECT_TRUE(WindowLayoutPlan::same(std::vector<Rect>{base, base}, std::vector<Rect>{base, Rect{101, 101, 801, 601}}));
    EXPECT_FALSE(WindowLayoutPlan::same(std::vector<Rect>{base, base}, std::vector<Rect>{base}));
}

}  // namespace
}  // namespace vantoro
