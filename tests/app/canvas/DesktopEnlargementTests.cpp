#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "native/App/canvas/DesktopEnlargement.h"

namespace vantoro {
namespace {

TEST(DesktopEnlargementTest, AGrowthKeepsTheRequestedProportionsWithinOneAndAHalfTimesItsArea) {
    struct Case {
        int64_t width;
        int64_t height;
        double factor;
        std::optional<NativeFullscreenCanvas> grown;
    };
    const std::vector<Case> cases{
        {1920, 1080, 1.1, NativeFullscreenCanvas{2112, 1188, 1}},
        {1280, 720, 1.2, NativeFullscreenCanvas{1536, 864, 1}},
        // No growth, or one beyond the largest step.
        {1920, 1080, 1.0, std::nullopt},
        {1920, 1080, 1.6, std::nullopt},
        {1920, 1080, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        // 2880 x 1620 and 1600 x 900 exceed one and a half times the requested area.
        {1920, 1080, 1.5, std::nullopt},
        {1280, 720, 1.25, std::nullopt},
        // A canvas already at the widest side cannot grow wider.
        {3840, 2000, 1.01, std::nullopt},
        {0, 720, 1.2, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEnlargement(c.width, c.height).grown(c.factor), c.grown)
            << c.width << "x" << c.height << " by " << c.factor;
    }
}

TEST(DesktopEnlargementTest, ASecondGrowthStartsFromTheSizeTheFirstReached) {
    DesktopEnlargement enlargement(1280, 720);
    const auto first = enlargement.grown(1.1);
    ASSERT_EQ(first, (NativeFullscreenCanvas{1408, 792, 1}));
    enlargement.reach(*first);
    // 1.1 of 1408 is 1548.8, rounded up to 1552; the area stays below 1,382,400.
    EXPECT_EQ(enlargement.grown(1.1), (NativeFullscreenCanvas{1552, 874, 1}));
    // From the first growth, 1.2 reaches beyond the area the request allows.
    EXPECT_EQ(enlargement.grown(1.2), std::nullopt);
    EXPECT_EQ(enlargement.width(), 1408);
    EXPECT_EQ(enlargement.height(), 792);
}

}  // namespace
}  // namespace vantoro
