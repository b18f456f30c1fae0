#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/activelayout/CanvasLayoutDecision.h"
#include "native/App/activelayout/SourceOverflowBaseline.h"

using namespace vantoro;
using Baseline = SourceOverflowBaseline;
using Reason = Baseline::Reason;
using Decision = Baseline::Decision;
using Phase = Baseline::Phase;
using platform::Rect;

namespace {

constexpr Rect kBaselineViewport{0, 0, 1000, 800};
constexpr uint64_t kSpace = 7;
constexpr uint32_t kPrimary = 1;
constexpr uint32_t kPaletteNumber = 2;

ActiveCanvasObservedGeometry window(uint32_t number, Rect frame, int64_t subrole = 1) {
    ActiveCanvasObservedGeometry geometry{number, 0, frame, frame, subrole, false, false, false, false, {kSpace}};
    return geometry;
}

// A reading with its primary window inside and a floating palette 100
// points beyond the right edge.
ActiveCanvasLayout reading() {
    ActiveCanvasLayout layout;
    layout.pid = 501;
    layout.birth = 1'700'000'000'000'000;
    layout.window = kPrimary;
    layout.space = kSpace;
    layout.requiredWidth = 0;
    layout.examinedFrames = {window(kPrimary, {100, 100, 400, 300}), window(kPaletteNumber, {900, 100, 200, 200}, 5)};
    return layout;
}

// The reading's derived lists, made to agree with its examined windows.
ActiveCanvasLayout consistent(ActiveCanvasLayout layout) {
    layout.visibleGeometry.clear();
    layout.knownWindowIDs.clear();
    for (const auto& frame : layout.examinedFrames) {
        layout.visibleGeometry.push_back({frame.window, frame.layer, frame.cg});
        layout.knownWindowIDs.push_back(frame.window);
    }
    return layout;
}

Baseline::Binding binding() {
    return {1, "37D8832A-2D66-02CA-B9F7-8F30A301B230", kPrimary, 501, 1'700'000'000'000'000, kSpace, 4, 0};
}

Baseline baseline() { return Baseline(binding(), consistent(reading()), kBaselineViewport); }

ActiveCanvasObservedGeometry& framed(ActiveCanvasLayout& layout, uint32_t number) {
    for (auto& frame : layout.examinedFrames) {
        if (frame.window == number) return frame;
    }
    throw std::logic_error("no such window");
}

void place(ActiveCanvasLayout& layout, uint32_t number, Rect frame) {
    framed(layout, number).cg = frame;
    framed(layout, number).ax = frame;
}

}  // namespace

TEST(SourceOverflowBaselineTest, RecordsTheOverflowingAuxiliary) {
    const auto made = baseline();
    EXPECT_EQ(made.originalOverflowWindows(), std::set<uint32_t>{kPaletteNumber});
    const auto& allowance = made.allowances().at(kPaletteNumber);
    EXPECT_EQ(allowance.cgEdges, (CanvasOverflowEdges{0, 0, 100, 0}));
    EXPECT_EQ(allowance.axVisible, (platform::Size{100, 200}));
    EXPECT_EQ(made.originalViewport(), kBaselineViewport);
}

TEST(SourceOverflowBaselineTest, RefusesALayoutItCannotStandFor) {
    using Case = Baseline::Failure::Case;
    struct Row {
        std::string name;
        std::function<void(ActiveCanvasLayout&, Baseline::Binding&)> change;
        Case expected;
    };
    const std::vector<Row> rows{
        {"another process", [](auto& layout, auto&) { layout.pid = 502; }, Case::identity},
        {"no display UUID", [](auto&, auto& bound) { bound.physicalUUID.clear(); }, Case::identity},
        {"primary not examined", [](auto&, auto& bound) { bound.primary = 9; }, Case::identity},
        {"primary on two Spaces", [](auto& layout, auto&) { framed(layout, kPrimary).spaces.insert(8); }, Case::identity},
        {"primary half a point outside",
         [](auto& layout, auto&) {
             place(layout, kPrimary, {-0.5, 100, 400, 300});
         },
         Case::primaryOutside},
        {"auxiliary focus unread", [](auto& layout, auto&) { framed(layout, kPaletteNumber).focused.reset(); },
         Case::unqualifiedAuxiliary},
        {"auxiliary is the main window", [](auto& layout, auto&) { framed(layout, kPaletteNumber).main = true; },
         Case::unqualifiedAuxiliary},
        {"auxiliary of no known kind", [](auto& layout, auto&) { framed(layout, kPaletteNumber).subrole = 0; },
         Case::unqualifiedAuxiliary},
        {"auxiliary shows nothing",
         [](auto& layout, auto&) {
             place(layout, kPaletteNumber, {1000, 100, 200, 200});
         },
         Case::unqualifiedAuxiliary},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto layout = reading();
        auto bound = binding();
        row.change(layout, bound);
        try {
            Baseline(bound, consistent(layout), kBaselineViewport);
            ADD_FAILURE() << "a baseline was made";
        } catch (const Baseline::Failure& failure) {
            EXPECT_EQ(failure.value(), row.expected);
        }
    }

    auto unexamined = consistent(reading());
    unexamined.visibleGeometry.push_back({5, 0, {-10, 0, 50, 50}});
    EXPECT_THROW(Baseline(binding(), unexamined, kBaselineViewport), Baseline::Failure);
    EXPECT_STREQ(Baseline::Failure(Case::primaryOutside).what(),
                 "The original primary app window is not fully contained. No additional display effect was issued.");
}

TEST(SourceOverflowBaselineTest, JudgesEachReadingByItsFirstFault) {
    struct Row {
        std::string name;
        std::function<void(ActiveCanvasLayout&)> change;
        Reason reason;
        uint32_t window;
        Phase phase = Phase::monitoring;
    };
    const std::vector<Row> rows{
        {"unchanged", [](auto&) {}, Reason::accepted, 0},
        {"another process", [](auto& layout) { layout.birth += 1; }, Reason::identity, kPrimary},
        {"a required size not finite", [](auto& layout) { layout.requiredWidth = std::numeric_limits<double>::infinity(); },
         Reason::identity, kPrimary},
        {"primary moved off the edge",
         [](auto& layout) {
             place(layout, kPrimary, {700, 100, 400, 300});
         },
         Reason::primary, kPrimary},
        {"primary on another Space", [](auto& layout) { framed(layout, kPrimary).spaces = {8}; }, Reason::primary, kPrimary},
        {"a new window overflows",
         [](auto& layout) {
             layout.examinedFrames.push_back(window(3, {-50, 0, 100, 100}));
         },
         Reason::unallowedOverflow, 3},
        {"the palette changed layer", [](auto& layout) { framed(layout, kPaletteNumber).layer = 3; }, Reason::changedKind,
         kPaletteNumber},
        {"the palette became modal", [](auto& layout) { framed(layout, kPaletteNumber).modal = true; }, Reason::changedKind,
         kPaletteNumber},
        {"the palette focused at startup", [](auto& layout) { framed(layout, kPaletteNumber).focused = true; },
         Reason::changedKind, kPaletteNumber, Phase::startup},
        {"the palette focused while running", [](auto& layout) { framed(layout, kPaletteNumber).focused = true; },
         Reason::accepted, 0},
        {"the palette grew",
         [](auto& layout) {
             place(layout, kPaletteNumber, {900, 100, 201, 200});
         },
         Reason::resized, kPaletteNumber},
        {"the palette one point further",
         [](auto& layout) {
             place(layout, kPaletteNumber, {901, 100, 200, 200});
         },
         Reason::reachesFurther, kPaletteNumber},
        {"the palette's Accessibility frame further",
         [](auto& layout) {
             framed(layout, kPaletteNumber).ax = {900, -1, 200, 200};
         },
         Reason::reachesFurther, kPaletteNumber},
        {"the palette partly back",
         [](auto& layout) {
             place(layout, kPaletteNumber, {850, 100, 200, 200});
         },
         Reason::accepted, 0},
        {"the palette inside",
         [](auto& layout) {
             place(layout, kPaletteNumber, {700, 100, 200, 200});
         },
         Reason::accepted, 0},
    };
    const auto made = baseline();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto layout = reading();
        row.change(layout);
        const auto decision = made.evaluate(consistent(layout), kBaselineViewport, row.phase);
        EXPECT_EQ(decision.reason, row.reason);
        EXPECT_EQ(decision.window, row.window);
        EXPECT_EQ(decision.visibilityPreserved, row.reason == Reason::accepted);
    }
}

TEST(SourceOverflowBaselineTest, ARecordedWindowClosedIsAcceptedButOneUnexaminedIsNot) {
    const auto made = baseline();
    auto closed = reading();
    closed.examinedFrames.pop_back();
    EXPECT_EQ(made.evaluate(consistent(closed), kBaselineViewport, Phase::monitoring),
              (Decision{true, 0, 0, Reason::accepted, 0, 0}));

    auto unexamined = consistent(closed);
    unexamined.knownWindowIDs.push_back(kPaletteNumber);
    EXPECT_EQ(made.evaluate(unexamined, kBaselineViewport, Phase::monitoring),
              Decision::refused(Reason::invalidFrames, kPaletteNumber));

    auto unexaminedOutside = consistent(reading());
    unexaminedOutside.visibleGeometry.push_back({6, 0, {990, 700, 50, 50}});
    EXPECT_EQ(made.evaluate(unexaminedOutside, kBaselineViewport, Phase::monitoring),
              Decision::refused(Reason::unallowedOverflow, 6));
}

TEST(SourceOverflowBaselineTest, AnAcceptedDecisionCarriesOnlyTheUnboundSizes) {
    auto wide = reading();
    wide.requiredWidth = 1200;
    EXPECT_EQ(baseline().evaluate(consistent(wide), kBaselineViewport, Phase::monitoring),
              (Decision{true, 1, 0, Reason::accepted, 0, 0}));
}

TEST(SourceOverflowBaselineTest, StrictNeedsEveryWindowInside) {
    auto inside = reading();
    place(inside, kPaletteNumber, {700, 100, 200, 200});
    inside.requiredHeight = 900;
    EXPECT_EQ(Baseline::strict(consistent(inside), kBaselineViewport), (Decision{true, 0, 0, Reason::accepted, 0, 900}));
    EXPECT_EQ(Baseline::strict(consistent(reading()), kBaselineViewport),
              Decision::refused(Reason::unallowedOverflow, kPaletteNumber));
    EXPECT_EQ(Baseline::strict(consistent(inside), {0, 0, 0, 800}), Decision::refused(Reason::invalidFrames, kPrimary));
    auto empty = consistent(inside);
    empty.examinedFrames.clear();
    EXPECT_EQ(Baseline::strict(empty, kBaselineViewport), Decision::refused(Reason::invalidFrames, kPrimary));
    EXPECT_FALSE(Baseline::contained({0, 0, 1000.25, 800}, kBaselineViewport)) << "no slack";
}

TEST(CanvasLayoutDecisionTest, RefusesWhenTheRunningCaptureIsNotTheBaselines) {
    const std::optional<Baseline> made = baseline();
    const auto bound = made->binding();
    CanvasCaptureScope running;
    running.streamRunning = true;
    running.scope = Baseline::LiveScope{4, 1, bound.physicalUUID, 9, "5D7C5F4C-9A0B-4A25-9C71-2E5B1C0B2A11"};
    running.generation = 4;
    running.physical = 1;
    running.physicalUUID = bound.physicalUUID;
    running.surface = 9;
    running.surfaceUUID = running.scope->surfaceUUID;
    running.interaction = 3;
    running.preimage = CanvasCaptureScope::Preimage::matches;
    const auto layout = consistent(reading());
    EXPECT_EQ(CanvasLayoutDecision::decide(layout, kBaselineViewport, &*made, running, 3).reason, Reason::accepted);

    struct Row {
        std::string name;
        std::function<void(CanvasCaptureScope&)> change;
    };
    const std::vector<Row> rows{
        {"no stream", [](auto& scope) { scope.streamRunning = false; }},
        {"another generation", [](auto& scope) { scope.generation = 5; }},
        {"surface without UUID", [](auto& scope) { scope.surfaceUUID.reset(); }},
        {"local input since the sample", [](auto& scope) { scope.interaction = 4; }},
        {"owned display changed", [](auto& scope) { scope.preimage = CanvasCaptureScope::Preimage::differs; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto scope = running;
        row.change(scope);
        EXPECT_EQ(CanvasLayoutDecision::decide(layout, kBaselineViewport, &*made, scope, 3),
                  Decision::refused(Reason::scope, kPrimary));
    }

    auto other = reading();
    other.pid = 777;
    EXPECT_EQ(made->evaluate(consistent(other), kBaselineViewport, Phase::monitoring).reason, Reason::identity);
    EXPECT_EQ(CanvasLayoutDecision::decide(consistent(other), kBaselineViewport, &*made, running, 3),
              Decision::refused(Reason::unallowedOverflow, kPaletteNumber))
        << "another process's reading is judged strictly";
    EXPECT_EQ(CanvasLayoutDecision::decide(layout, kBaselineViewport, nullptr, CanvasCaptureScope{}, 0),
              Baseline::strict(layout, kBaselineViewport));
}

TEST(CanvasLayoutDecisionTest, EvidenceNamesTheReadingAndTheVerdict) {
    const auto layout = consistent(reading());
    const auto plain = CanvasLayoutDecision::evidence(layout, std::nullopt);
    EXPECT_EQ(plain.size(), 9u);
    EXPECT_EQ(plain.at("pid"), 501);
    EXPECT_EQ(plain.at("compatibility"), false);
    EXPECT_EQ(plain.at("overflowWidth"), 0.0);
    const auto judged = CanvasLayoutDecision::evidence(layout, Decision{true, 1, 0, Reason::accepted, 0, 0});
    EXPECT_EQ(judged.size(), 11u);
    EXPECT_EQ(judged.at("sourceVisibilityPreserved"), true);
    EXPECT_EQ(judged.at("originalOverflowWindowsRetained"), 1);
}
