#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/NativeFullscreenCanvasPolicy.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "tests/support/RunTask.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using Policy = NativeFullscreenCanvasPolicy;
using vantoro::testing::runTask;

namespace {

const NativeFullscreenSource kSource{Window{51, 800, 1'700'000'000'000'000ULL}, 12};

// A scripted app on a scripted display: the display shows the canvas it was
// last adapted to, at its origin; the app's frame on a canvas is `frameOn`
// of that canvas and of how many times it was observed on it.
struct ScriptedFit {
    NativeFullscreenCanvas shown;
    std::function<Rect(const NativeFullscreenCanvas&, int)> frameOn;
    std::vector<NativeFullscreenCanvas> adaptations;
    int observations = 0;
    int onCanvas = 0;
    int pauses = 0;
    int64_t actualScale = 1;
    bool valid = true;
    NativeFullscreenSource source = kSource;
    platform::CancellationToken token;

    static Rect viewportOf(const NativeFullscreenCanvas& canvas) {
        return Rect{0, 0, double(canvas.width) / double(canvas.scale), double(canvas.height) / double(canvas.scale)};
    }

    NativeFullscreenCanvas fit(int64_t width, int64_t height, int64_t scale, Policy::Applied applied) {
        return runTask(Policy::fit(
            kSource, width, height, scale, std::move(applied), [this] { return valid; },
            [this]() -> QCoro::Task<NativeFullscreenObservation> {
                ++observations;
                co_return NativeFullscreenObservation{source, frameOn(shown, onCanvas++), viewportOf(shown), true, false};
            },
            [this](int64_t w, int64_t h, int64_t s) -> QCoro::Task<int64_t> {
                adaptations.push_back({w, h, s});
                shown = {w, h, s};
                onCanvas = 0;
                co_return actualScale;
            },
            [this]() -> QCoro::Task<void> {
                ++pauses;
                co_return;
            },
            token));
    }

    // The display's own size, nothing planned.
    NativeFullscreenCanvas fitDisplay(int64_t width, int64_t height, int64_t scale) {
        shown = {width, height, scale};
        return fit(width, height, scale, Policy::DisplaySize{});
    }
};

// The app fills the display, reaching `right` points past its right edge.
std::function<Rect(const NativeFullscreenCanvas&, int)> spilling(double right) {
    return [right](const NativeFullscreenCanvas& canvas, int) {
        const Rect viewport = ScriptedFit::viewportOf(canvas);
        return Rect{0, 0, viewport.width + right, viewport.height};
    };
}

std::function<Rect(const NativeFullscreenCanvas&, int)> filling() { return spilling(0); }

// The sentence of the MacError `body` throws; empty when it throws none.
std::string refusalOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const MacError& error) {
        return error.text();
    }
    return {};
}

class NativeFullscreenCanvasPolicyTest : public vantoro::testing::VantoroTest {};

}  // namespace

TEST(NativeFullscreenCanvasPolicyVisibilityTest, OnlyAUsableFrameInsideAUsableViewportIsFullyVisible) {
    const Rect viewport{0, 0, 1512, 982};
    const double inf = std::numeric_limits<double>::infinity();
    const double huge = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        Rect frame;
        Rect viewport;
        bool visible;
    };
    const Case cases[] = {
        {"filling, edges included", viewport, viewport, true},
        {"inside", {10, 20, 100, 100}, viewport, true},
        {"past the right edge", {0, 0, 1512.5, 982}, viewport, false},
        {"past the bottom edge", {0, 0, 1512, 983}, viewport, false},
        {"left of the viewport", {-0.5, 0, 100, 100}, viewport, false},
        {"above the viewport", {0, -1, 100, 100}, viewport, false},
        {"empty frame", {0, 0, 0, 100}, viewport, false},
        {"empty viewport", {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"not finite", {0, 0, inf, 100}, viewport, false},
        {"not a number", {std::nan(""), 0, 100, 100}, viewport, false},
        {"infinite viewport", {0, 0, 100, 100}, {-huge / 2, -huge / 2, huge, huge}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Policy::fullyVisible(NativeFullscreenObservation{kSource, c.frame, c.viewport, true, false}), c.visible)
            << c.name;
    }
}

TEST_F(NativeFullscreenCanvasPolicyTest, AWindowThatFitsKeepsTheAppliedCanvasAfterThreeEqualObservations) {
    ScriptedFit script;
    script.frameOn = filling();
    EXPECT_EQ(script.fitDisplay(1512, 982, 1), (NativeFullscreenCanvas{1512, 982, 1}));
    EXPECT_EQ(script.observations, 3);
    EXPECT_EQ(script.pauses, 2);
    EXPECT_TRUE(script.adaptations.empty());

    // A window that never settles is given 11 pauses on one canvas.
    ScriptedFit moving;
    moving.frameOn = [](const NativeFullscreenCanvas&, int count) { return Rect{0, 0, 100.0 + count, 100}; };
    EXPECT_EQ(refusalOf([&] { moving.fitDisplay(1512, 982, 1); }), Policy::kNoFit);
    EXPECT_EQ(moving.observations, 12);
    EXPECT_EQ(moving.pauses, 11);

    // Two equal readings, a third that differs, then three equal: settled on the sixth.
    ScriptedFit late;
    late.frameOn = [](const NativeFullscreenCanvas&, int count) { return Rect{0, 0, count == 2 ? 90.0 : 100.0, 100}; };
    late.fitDisplay(1512, 982, 1);
    EXPECT_EQ(late.observations, 6);
}

TEST_F(NativeFullscreenCanvasPolicyTest, AScaleTwoCanvasIsReappliedAtScaleOneBeforeItGrowsInTheDisplaysProportions) {
    ScriptedFit script;
    script.frameOn = [](const NativeFullscreenCanvas& canvas, int) {
        const Rect viewport = ScriptedFit::viewportOf(canvas);
        return Rect{0, 0, viewport.width + (canvas.width == 1568 ? 0 : 40), viewport.height};
    };
    const NativeFullscreenCanvas fitted = script.fitDisplay(1512, 982, 2);
    ASSERT_EQ(script.adaptations.size(), 2u);
    EXPECT_EQ(script.adaptations[0], (NativeFullscreenCanvas{1512, 982, 1}));
    // 1512 + 40 + 8 points needed: the next step of 16, and the height of 1512 x 982 made even.
    EXPECT_EQ(script.adaptations[1], (NativeFullscreenCanvas{1568, 1020, 1}));
    EXPECT_EQ(fitted, script.adaptations[1]);
}

TEST_F(NativeFullscreenCanvasPolicyTest, GrowthIsBoundedByItsFactorTheDisplaysAreaAndTheCanvasLimits) {
    // A phone-sized plan on a 1920 x 1200 display: the factor, not the area, is what binds.
    const SourcePreservingCanvasPlan plan = SourcePreservingCanvasPlan::make({1280, 800}, 1280, 800, 1);
    const Policy::Planned planned{plan, {1280, 800, 1}};
    struct Case {
        const char* name;
        int64_t width, height;
        Policy::Applied applied;
        NativeFullscreenCanvas shown;
        double frameRight;  // the frame's right edge on the applied canvas
        std::optional<NativeFullscreenCanvas> grownTo;
    };
    const Case cases[] = {
        {"growth by exactly 1.5", 1920, 1200, planned, {1280, 800, 1}, 1912, NativeFullscreenCanvas{1920, 1200, 1}},
        {"1.5 and the smallest step", 1920, 1200, planned, {1280, 800, 1}, std::nextafter(1912.0, 2000.0), std::nullopt},
        {"more than half again the display's area", 1512, 982, Policy::DisplaySize{}, {1512, 982, 1}, 1900, std::nullopt},
        {"above 6,000,000 pixels", 3200, 1800, Policy::DisplaySize{}, {3200, 1800, 1}, 3272, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFit script;
        script.shown = c.shown;
        script.frameOn = [&](const NativeFullscreenCanvas& canvas, int) {
            const Rect viewport = ScriptedFit::viewportOf(canvas);
            return canvas == c.shown ? Rect{0, 0, c.frameRight, viewport.height} : viewport;
        };
        if (c.grownTo) {
            EXPECT_EQ(script.fit(c.width, c.height, 1, c.applied), *c.grownTo);
            EXPECT_EQ(script.adaptations, std::vector<NativeFullscreenCanvas>{*c.grownTo});
        } else {
            EXPECT_EQ(refusalOf([&] { script.fit(c.width, c.height, 1, c.applied); }), Policy::kNoFit);
            EXPECT_TRUE(script.adaptations.empty());
        }
    }
}

TEST_F(NativeFullscreenCanvasPolicyTest, WhatGrowthCannotMendIsRefused) {
    // A left edge outside the viewport: at once, without adapting.
    ScriptedFit left;
    left.frameOn = [](const NativeFullscreenCanvas&, int) { return Rect{-1, 0, 1000, 900}; };
    EXPECT_EQ(refusalOf([&] { left.fitDisplay(1512, 982, 1); }), Policy::kNoFit);
    EXPECT_EQ(left.observations, 3);
    EXPECT_TRUE(left.adaptations.empty());

    // A window that spills on every canvas: two growths, then no-fit.
    ScriptedFit always;
    always.frameOn = spilling(40);
    EXPECT_EQ(refusalOf([&] { always.fitDisplay(1512, 982, 1); }), Policy::kNoFit);
    EXPECT_EQ(always.adaptations.size(), 2u);

    // A display that keeps scale 2 after a scale-1 adaptation.
    ScriptedFit stubborn;
    stubborn.frameOn = spilling(10);
    stubborn.actualScale = 2;
    EXPECT_EQ(refusalOf([&] { stubborn.fitDisplay(1512, 982, 1); }), Policy::kNoFit);
    EXPECT_EQ(stubborn.adaptations.size(), 1u);
}

TEST_F(NativeFullscreenCanvasPolicyTest, AnUnusableStartAnotherSourceAndLostValidityStopTheLoop) {
    const SourcePreservingCanvasPlan plan = SourcePreservingCanvasPlan::make({1280, 800}, 1280, 800, 1);
    const SourcePreservingCanvasPlan original = SourcePreservingCanvasPlan::make({3000, 3000}, 1280, 800, 1);
    ASSERT_EQ(original.mode, SourcePreservingCanvasPlan::Mode::originalDisplay);
    struct Case {
        const char* name;
        int64_t width, height, scale;
        Policy::Applied applied;
    };
    const Case refused[] = {
        {"a display below 640 points", 639, 400, 1, Policy::DisplaySize{}},
        {"scale 3", 1512, 982, 3, Policy::DisplaySize{}},
        {"a plan that keeps the original display", 1920, 1200, 1, Policy::Planned{original, {1280, 800, 1}}},
        {"a canvas other than the plan's", 1920, 1200, 1, Policy::Planned{plan, {1296, 810, 1}}},
        {"a canvas at another scale than the display's", 1920, 1200, 2, Policy::Planned{plan, {1280, 800, 1}}},
    };
    for (const auto& c : refused) {
        ScriptedFit script;
        script.frameOn = filling();
        EXPECT_EQ(refusalOf([&] { script.fit(c.width, c.height, c.scale, c.applied); }), Policy::kNoFit) << c.name;
        EXPECT_EQ(script.observations, 0) << c.name;
    }
    // The probe's initial canvas is validated by its own rule.
    ScriptedFit probe;
    probe.frameOn = filling();
    EXPECT_THROW(probe.fit(1512, 982, 1, NativeFullscreenCanvas{1500, 976, 1}), NativeFullscreenSourceFailure);

    ScriptedFit other;
    other.frameOn = filling();
    other.source.space = 13;
    EXPECT_THROW(other.fitDisplay(1512, 982, 1), NativeFullscreenSourceFailure);

    ScriptedFit invalid;
    invalid.frameOn = filling();
    invalid.valid = false;
    EXPECT_THROW(invalid.fitDisplay(1512, 982, 1), platform::CancellationError);
    EXPECT_EQ(invalid.observations, 0);

    ScriptedFit cancelled;
    cancelled.frameOn = spilling(40);
    cancelled.token.cancel();
    EXPECT_THROW(cancelled.fitDisplay(1512, 982, 1), platform::CancellationError);
    EXPECT_TRUE(cancelled.adaptations.empty());
}
