#include <gtest/gtest.h>

#include "native/SpacesRuntime/operations/PhaseBudget.h"

using namespace vantoro;

namespace {

TEST(PhaseBudgetTest, FourSecondsADesktopAndOneAndAHalfAnItemBetweenThirtyAndOneHundredTwenty) {
    const struct {
        size_t spaces;
        size_t items;
        double seconds;
    } cases[] = {
        {1, 1, 30},     // 15.5 is raised to the floor
        {3, 7, 32.5},   // 12 + 10.5 + 10
        {2, 48, 90},    // 8 + 72 + 10
        {16, 48, 120},  // 146 is capped
        {0, 0, 30},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PhaseBudget::seconds(c.spaces, c.items), c.seconds) << c.spaces << "/" << c.items;
}

}  // namespace
