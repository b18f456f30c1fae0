#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"
#include "native/App/pairing/MacError.h"
#include "tests/app/PrivateDisplayFullscreen.h"

using namespace vantoro;
using Policy = NativeFullscreenCanvasPolicy;
using vantoro::testing::runTask;

namespace {

// Player is in native full screen on display 1, which mirrors the private
// display adapted to the probe's initial canvas of 1520 x 988 at scale 1; the
// fit observes and adapts that display through the desktop adapter.
class NativeFullscreenCanvasFitTest : public vantoro::testing::PrivateDisplayFullscreenTest {
protected:
    static constexpr NativeFullscreenCanvas kInitial{1520, 988, 1};

    void SetUp() override {
        PrivateDisplayFullscreenTest::SetUp();
        enterFullScreenOn(1);
    }

    NativeFullscreenCanvas fit() {
        return runTask(Policy::fit(
            source(), 1512, 982, 1, kInitial, [] { return true; },
            [this]() -> QCoro::Task<NativeFullscreenObservation> { co_return observe(); },
            [this](int64_t width, int64_t height, int64_t scale) -> QCoro::Task<int64_t> {
                adaptations.push_back({width, height, scale});
                if (!co_await adapter->adaptWithWidth(uint64_t(width), uint64_t(height), uint64_t(scale))) co_return 0;
                co_return privateScale();
            },
            [] { return pause(); }));
    }

    // The sentence of the MacError the fit ends in; empty when it fits.
    std::string noFit() {
        try {
            fit();
        } catch (const MacError& error) {
            return error.text();
        }
        return {};
    }

    std::vector<NativeFullscreenCanvas> adaptations;
};

}  // namespace

TEST_F(NativeFullscreenCanvasFitTest, AnAppThatSpillsAfterTheFirstAdaptationGetsOneGrownCanvas) {
    spill({0, 0, 0, 40, 0, 1});
    ASSERT_TRUE(adapt(kInitial.width, kInitial.height, kInitial.scale));
    ASSERT_EQ(observe().frame, (Rect{0, 0, 1560, 988})) << "the window reaches 40 points past the private display";

    const NativeFullscreenCanvas fitted = fit();
    EXPECT_EQ(fitted, (NativeFullscreenCanvas{1568, 1020, 1}));
    EXPECT_EQ(adaptations, std::vector<NativeFullscreenCanvas>{fitted});
    EXPECT_EQ(fitted.width % 16, 0);
    EXPECT_EQ(fitted.height % 2, 0);
    EXPECT_EQ(windowFrame(), (platform::Rect{0, 0, 1568, 1020}));
    EXPECT_EQ(privateScale(), 1);
}

TEST_F(NativeFullscreenCanvasFitTest, AnAppThatSpillsOnEveryCanvasEndsInTheNoFitSentenceAfterTwoGrowths) {
    spill({0, 0, 0, 40, 0, 0});
    ASSERT_TRUE(adapt(kInitial.width, kInitial.height, kInitial.scale));
    EXPECT_EQ(noFit(), Policy::kNoFit);
    ASSERT_EQ(adaptations.size(), 2u);
    EXPECT_EQ(adaptations[0], (NativeFullscreenCanvas{1568, 1020, 1}));
    EXPECT_EQ(adaptations[1], (NativeFullscreenCanvas{1616, 1050, 1}));
}

TEST_F(NativeFullscreenCanvasFitTest, AWindowStartingLeftOfTheViewportFailsWithoutAnAdaptation) {
    spill({0, 10, 0, 0, 0, 1});
    ASSERT_TRUE(adapt(kInitial.width, kInitial.height, kInitial.scale));
    EXPECT_EQ(noFit(), Policy::kNoFit);
    EXPECT_TRUE(adaptations.empty());
}
