#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/canvas/NativeFullscreenInitialCanvasPlan.h"
#include "native/App/canvas/SourceCanvasPlanFailure.h"
#include "native/App/canvas/SourcePreservingCanvasPlan.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"

using namespace vantoro;
using Plan = SourcePreservingCanvasPlan;
using Mode = Plan::Mode;
using platform::Size;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The failure case `body` throws; nothing when it returns.
std::optional<SourceCanvasPlanFailure::Case> planFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const SourceCanvasPlanFailure& failure) {
        return failure.value();
    }
    return std::nullopt;
}

struct Canvas {
    Mode mode;
    int64_t width;
    int64_t height;
    int64_t scale;
    bool operator==(const Canvas&) const = default;
};

Canvas canvasOf(const Plan& plan) { return {plan.mode, plan.width, plan.height, plan.scale}; }

std::ostream& operator<<(std::ostream& out, const Canvas& canvas) {
    return out << (canvas.mode == Mode::adapted ? "adapted " : "original ") << canvas.width << "x" << canvas.height << "@"
               << canvas.scale;
}

}  // namespace

TEST(SourcePreservingCanvasPlanTest, OrdinaryAppCanvases) {
    struct Case {
        const char* name;
        Size original;
        int64_t width, height, scale;
        Canvas expected;
    };
    const Case cases[] = {
        // 2 x 1512 needs 3024 wide, so the phone's aspect is 6546 tall at scale 2; scale 1 fits.
        {"phone portrait, scale 2 too tall", {1512, 982}, 1170, 2532, 2, {Mode::adapted, 1520, 3290, 1}},
        {"scale 2 fits", {960, 540}, 1920, 1080, 2, {Mode::adapted, 1920, 1080, 2}},
        {"landscape phone grows past the original", {1512, 982}, 2532, 1170, 2, {Mode::adapted, 2544, 1176, 1}},
        // 1280 / 1170 * 1170 is a hair above 1280 in doubles; the width stays 1280, not 1296.
        {"original width already aligned", {1280, 800}, 1170, 2532, 1, {Mode::adapted, 1280, 2772, 1}},
        {"requested aspect never fits, source aspect does", {1512, 982}, 640, 2160, 1, {Mode::adapted, 1520, 988, 1}},
        {"4K request over the area limit keeps the source aspect", {1920, 1080}, 3840, 2160, 2, {Mode::adapted, 1920, 1080, 1}},
        {"nothing fits", {5000, 3000}, 1920, 1080, 2, {Mode::originalDisplay, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const Plan plan = Plan::make(c.original, c.width, c.height, c.scale);
        EXPECT_EQ(canvasOf(plan), c.expected) << c.name;
        EXPECT_EQ(plan.basis, Plan::Basis{Plan::PreserveOriginal{}}) << c.name;
        EXPECT_EQ(plan.original(), c.original) << c.name;
        EXPECT_EQ(std::tie(plan.requestedWidth, plan.requestedHeight, plan.requestedScale), std::tie(c.width, c.height, c.scale))
            << c.name;
        EXPECT_NO_THROW(plan.validate()) << c.name;
        if (plan.mode == Mode::adapted) {
            // Never fewer pixels than the plan's scale per original point.
            EXPECT_GE(double(plan.width), double(plan.scale) * std::min(c.original.width, c.original.height)) << c.name;
            EXPECT_EQ(plan.width % 16, 0) << c.name;
            EXPECT_EQ(plan.height % 2, 0) << c.name;
        }
    }
}

TEST(SourcePreservingCanvasPlanTest, UnusableInputsAreRefused) {
    struct Case {
        const char* name;
        Size original;
        int64_t width, height, scale;
    };
    const Case cases[] = {
        {"zero original", {0, 982}, 1170, 2532, 1},
        {"NaN original", {1512, kNaN}, 1170, 2532, 1},
        {"infinite original", {kInfinity, 982}, 1170, 2532, 1},
        {"negative original", {-1512, 982}, 1170, 2532, 1},
        {"too narrow", {1512, 982}, 639, 2532, 1},
        {"too short", {1512, 982}, 1170, 359, 1},
        {"longer side", {1512, 982}, 3841, 1080, 1},
        {"shorter side", {1512, 982}, 2200, 2161, 1},
        {"scale 3", {1512, 982}, 1170, 2532, 3},
        {"scale 0", {1512, 982}, 1170, 2532, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(planFailure([&] { Plan::make(c.original, c.width, c.height, c.scale); }),
                  SourceCanvasPlanFailure::Case::invalidGeometry)
            << c.name;
        EXPECT_EQ(planFailure([&] {
                      Plan::makeCapCutReadability(c.original, {1280, 360}, c.width, c.height, c.scale);
                  }),
                  SourceCanvasPlanFailure::Case::invalidGeometry)
            << c.name;
        EXPECT_EQ(planFailure([&] { Plan::makeCapCutRefresh(c.original, c.width, c.height, c.scale); }),
                  SourceCanvasPlanFailure::Case::invalidGeometry)
            << c.name;
    }
    // The request's own width need not be aligned nor its height even.
    EXPECT_NO_THROW(Plan::make({1512, 982}, 641, 361, 1));
}

TEST(SourcePreservingCanvasPlanTest, CompatibilityCanvasesAreReadableAtScaleOne) {
    struct Case {
        const char* name;
        std::function<Plan()> make;
        Size floor;
        int64_t width, height;
    };
    const Case cases[] = {
        {"portrait readability asks scale 2, gets scale 1",
         [] {
             return Plan::makeCapCutReadability({1512, 982}, {1280, 360}, 1170, 2532, 2);
         },
         {1280, 360},
         1280,
         2772},
        {"landscape readability",
         [] {
             return Plan::makeCapCutReadability({1512, 982}, {1280, 360}, 2532, 1170, 1);
         },
         {1280, 360},
         1280,
         592},
        {"minimum size raises the floor",
         [] {
             return Plan::makeCapCutReadability({1512, 982}, {2000, 900}, 1920, 1080, 1);
         },
         {2000, 900},
         2000,
         1126},
        {"portrait refresh narrower than 1280",
         [] {
             return Plan::makeCapCutRefresh({1512, 982}, 1170, 2532, 2);
         },
         {1280, 360},
         1280,
         2772},
        // Steps of 16 down from 3840 until the area is within 6,000,000: 3264 x 1836.
        {"4K refresh steps down to the area limit",
         [] {
             return Plan::makeCapCutRefresh({1512, 982}, 3840, 2160, 1);
         },
         {3264, 360},
         3264,
         1836},
        {"landscape refresh takes the requested width",
         [] {
             return Plan::makeCapCutRefresh({1512, 982}, 1920, 1080, 1);
         },
         {1920, 360},
         1920,
         1080},
        {"landscape refresh keeps a wider original",
         [] {
             return Plan::makeCapCutRefresh({2560, 1440}, 1920, 1080, 1);
         },
         {2560, 360},
         2560,
         1440},
    };
    for (const auto& c : cases) {
        const Plan plan = c.make();
        EXPECT_EQ(canvasOf(plan), (Canvas{Mode::adapted, c.width, c.height, 1})) << c.name;
        EXPECT_EQ(plan.basis, Plan::Basis{Plan::CapCutReadability{c.floor}}) << c.name;
        EXPECT_NO_THROW(plan.validate()) << c.name;
    }
}

TEST(SourcePreservingCanvasPlanTest, ReadabilityRefusesFloorsAndCanvasesOutOfBounds) {
    const std::pair<const char*, Size> floors[] = {
        {"floor narrower than 1280", {1279, 360}},
        {"floor lower than 360", {1280, 359}},
        {"floor NaN", {kNaN, 360}},
        {"canvas wider than 3840", {3900, 360}},  // no fallback to the original display
    };
    for (const auto& [name, floor] : floors) {
        EXPECT_EQ(planFailure([&floor = floor] {
                      Plan::makeCapCutReadability({1512, 982}, floor, 1920, 1080, 1);
                  }),
                  SourceCanvasPlanFailure::Case::invalidGeometry)
            << name;
    }
}

TEST(SourcePreservingCanvasPlanTest, ValidateTellsAlteredResultsFromUnacceptableInputs) {
    const Plan ordinary = Plan::make({1512, 982}, 1170, 2532, 2);
    const Plan readable = Plan::makeCapCutReadability({1512, 982}, {1280, 360}, 1170, 2532, 1);
    const Plan fallback = Plan::make({5000, 3000}, 1920, 1080, 2);
    const std::pair<const char*, std::function<void(Plan&)>> changed[] = {
        {"width one pixel more", [](Plan& p) { p.width += 1; }},
        {"height", [](Plan& p) { p.height -= 2; }},
        {"scale", [](Plan& p) { p.scale = 2; }},
        {"mode", [](Plan& p) { p.mode = p.mode == Mode::adapted ? Mode::originalDisplay : Mode::adapted; }},
        {"basis",
         [](Plan& p) {
             p.basis = std::holds_alternative<Plan::PreserveOriginal>(p.basis) ? Plan::Basis{Plan::CapCutReadability{{1280, 360}}}
                                                                               : Plan::Basis{Plan::PreserveOriginal{}};
         }},
    };
    for (const Plan& base : {ordinary, readable, fallback}) {
        for (const auto& [name, alter] : changed) {
            Plan plan = base;
            alter(plan);
            EXPECT_EQ(planFailure([&] { plan.validate(); }), SourceCanvasPlanFailure::Case::changedPlan)
                << name << " of " << canvasOf(base);
        }
        Plan scaleThree = base;
        scaleThree.requestedScale = 3;
        EXPECT_EQ(planFailure([&] { scaleThree.validate(); }), SourceCanvasPlanFailure::Case::invalidGeometry);
    }
    // Inputs that do not change the computation leave a plan valid: a readable canvas
    // does not depend on the original size, nor this one on the requested scale.
    Plan otherOriginal = readable;
    otherOriginal.originalWidth = 1000;
    EXPECT_NO_THROW(otherOriginal.validate());
    Plan otherScale = ordinary;
    otherScale.requestedScale = 1;
    EXPECT_NO_THROW(otherScale.validate());
    Plan otherRequest = ordinary;
    otherRequest.requestedWidth = 1180;
    EXPECT_EQ(planFailure([&] { otherRequest.validate(); }), SourceCanvasPlanFailure::Case::changedPlan);

    Plan lowFloor = readable;
    lowFloor.basis = Plan::CapCutReadability{{1000, 360}};
    EXPECT_EQ(planFailure([&] { lowFloor.validate(); }), SourceCanvasPlanFailure::Case::invalidGeometry);
}

TEST(SourcePreservingCanvasPlanTest, EncodedSizeFitsTheSourceAspectAndRoundsDown) {
    using Detail = Plan::SourceDetail;
    struct Case {
        const char* name;
        Size source;
        int64_t width, height;
        Detail detail;
        std::optional<Plan::PixelSize> expected;
    };
    const Case cases[] = {
        {"source aspect inside the canvas", {1920, 1080}, 1170, 2532, Detail::aspectOnly, Plan::PixelSize{1170, 658}},
        {"odd width rounds down to even", {1920, 1080}, 1179, 2556, Detail::aspectOnly, Plan::PixelSize{1178, 662}},
        {"preserving detail grows to the source", {1920, 1080}, 1170, 2532, Detail::preserve, Plan::PixelSize{1920, 1080}},
        {"4K shrinks to the area limit", {3840, 2160}, 3840, 2160, Detail::aspectOnly, Plan::PixelSize{3264, 1836}},
        {"preserved detail shrinks to the area limit", {4000, 2000}, 3840, 2160, Detail::preserve, Plan::PixelSize{3464, 1732}},
        {"shrunk but still too wide", {5000, 2000}, 3840, 2160, Detail::preserve, std::nullopt},
        // Shrunk to the area, a square is still 2448 on its shorter side.
        {"large square source", {5000, 5000}, 3840, 2160, Detail::preserve, std::nullopt},
        // 1012 / 690 * 1170 is a hair below 1716 in doubles; the exact width is kept.
        {"exact width is not lost to rounding", {1012, 690}, 3840, 1170, Detail::aspectOnly, Plan::PixelSize{1716, 1170}},
        {"shorter than 2 pixels", {1000, 3}, 1, 1, Detail::aspectOnly, std::nullopt},
        {"zero height source", {1920, 0}, 1170, 2532, Detail::aspectOnly, std::nullopt},
        {"NaN source", {kNaN, 1080}, 1170, 2532, Detail::aspectOnly, std::nullopt},
        {"empty box", {1920, 1080}, 0, 2532, Detail::aspectOnly, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<Plan::PixelSize> result;
        const auto failure = planFailure([&] { result = Plan::encodedSize(c.source, c.width, c.height, c.detail); });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(failure, c.expected ? std::nullopt : std::optional(SourceCanvasPlanFailure::Case::invalidGeometry)) << c.name;
    }
}

namespace {

const std::vector<std::string> kProbe = {"VantoroMac",      "--probe-capture", "--probe-owned-fullscreen-only",
                                         "--native-spaces", "--retina-phone",  NativeFullscreenInitialCanvasPlan::option};
const LocalOwnedFullscreenProbe kBound{Window{77, 4'200'001, 1'700'000'000'000'000}};

std::vector<std::string> with(std::vector<std::string> arguments, std::initializer_list<const char*> more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

std::vector<std::string> without(std::vector<std::string> arguments, const std::string& option) {
    std::erase(arguments, option);
    return arguments;
}

bool refusedAsChanged(const std::function<void()>& body) {
    try {
        body();
    } catch (const NativeFullscreenSourceFailure& failure) {
        return failure == NativeFullscreenSourceFailure::Case::changed &&
               std::string(failure.what()) == "The original fullscreen app or desktop changed. Remote video has not started.";
    }
    return false;
}

}  // namespace

TEST(NativeFullscreenInitialCanvasPlanTest, NamedWidthGivesACanvasInTheReplacedAspect) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int64_t width, height;
        NativeFullscreenCanvas expected;
    };
    const Case cases[] = {
        {"portrait phone", with(kProbe, {"1280"}), 1170, 2532, {1280, 2772, 1}},
        {"the given width itself, aligned", with(kProbe, {"1280"}), 1280, 720, {1280, 720, 1}},
        {"plus sign", with(kProbe, {"+1552"}), 1280, 720, {1552, 874, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeFullscreenInitialCanvasPlan::parse(c.arguments, kBound, c.width, c.height), c.expected) << c.name;
    }
    // Without the option there is no canvas, whatever else is given.
    EXPECT_EQ(
        NativeFullscreenInitialCanvasPlan::parse(without(kProbe, NativeFullscreenInitialCanvasPlan::option), kBound, 1170, 2532),
        std::nullopt);
    EXPECT_EQ(NativeFullscreenInitialCanvasPlan::parse({"VantoroMac", "--physical"}, std::nullopt, 0, 0), std::nullopt);
}

TEST(NativeFullscreenInitialCanvasPlanTest, EveryMalformedOrUnsafeCommandLineIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int64_t width = 1280, height = 720;
        bool bound = true;
    };
    const Case cases[] = {
        {"option twice", with(kProbe, {"1280", NativeFullscreenInitialCanvasPlan::option, "1280"})},
        {"no probe window", with(kProbe, {"1280"}), 1280, 720, false},
        {"without --retina-phone", with(without(kProbe, "--retina-phone"), {"1280"})},
        {"without --probe-capture", with(without(kProbe, "--probe-capture"), {"1280"})},
        {"without --native-spaces", with(without(kProbe, "--native-spaces"), {"1280"})},
        {"with --physical", with(kProbe, {"1280", "--physical"})},
        {"with --probe-native-display-route", with(kProbe, {"1280", "--probe-native-display-route"})},
        {"no value", kProbe},
        {"not a number", with(kProbe, {"wide"})},
        {"trailing letters", with(kProbe, {"1280px"})},
        {"two signs", with(kProbe, {"+-1280"})},
        {"overflow", with(kProbe, {"99999999999999999999"})},
        {"zero", with(kProbe, {"0"})},
        {"negative", with(kProbe, {"-1280"})},
        {"wider than 3840", with(kProbe, {"3841"})},
        {"unaligned width", with(kProbe, {"1170"}), 1170, 2532},
        {"smaller than the replaced canvas", with(kProbe, {"1024"})},
        // 1600 x 900 is below 6,000,000 but more than 1.5 times 1280 x 720.
        {"more than half again the area", with(kProbe, {"1600"})},
        {"replaced canvas too narrow", with(kProbe, {"1280"}), 639, 720},
        {"replaced canvas too tall", with(kProbe, {"1280"}), 1280, 3841},
    };
    for (const auto& c : cases) {
        const auto bound = c.bound ? std::optional(kBound) : std::nullopt;
        EXPECT_TRUE(refusedAsChanged([&] { NativeFullscreenInitialCanvasPlan::parse(c.arguments, bound, c.width, c.height); }))
            << c.name;
    }
}

TEST(NativeFullscreenInitialCanvasPlanTest, ValidateRefusesAnotherScaleOrAspect) {
    EXPECT_NO_THROW(NativeFullscreenInitialCanvasPlan::validate({1280, 720, 1}, 1280, 720, 1));
    EXPECT_TRUE(refusedAsChanged([] { NativeFullscreenInitialCanvasPlan::validate({1280, 720, 2}, 1280, 720, 1); }));
    EXPECT_TRUE(refusedAsChanged([] { NativeFullscreenInitialCanvasPlan::validate({1280, 720, 1}, 1280, 720, 2); }));
    EXPECT_TRUE(refusedAsChanged([] { NativeFullscreenInitialCanvasPlan::validate({1280, 722, 1}, 1280, 720, 1); }));
    EXPECT_TRUE(refusedAsChanged([] { NativeFullscreenInitialCanvasPlan::validate({3840, 2160, 1}, 3840, 2160, 1); }));
}
