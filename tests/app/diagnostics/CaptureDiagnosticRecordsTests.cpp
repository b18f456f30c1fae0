#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/diagnostics/DiagnosticAttachmentParser.h"
#include "native/App/diagnostics/DiagnosticContext.h"
#include "native/App/diagnostics/DiagnosticExport.h"
#include "platform/encoding/JsonWriter.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

json rect(json x, json y, json width, json height) { return {{"X", x}, {"Y", y}, {"Width", width}, {"Height", height}}; }

TEST(DiagnosticAttachmentParserTest, NumbersAreFiniteAndNeverBooleans) {
    const json values[] = {json(true), json(false), json("1"), json(nullptr), json::array({1})};
    for (const json& value : values) EXPECT_FALSE(DiagnosticAttachmentParser::number(&value)) << value;
    EXPECT_FALSE(DiagnosticAttachmentParser::number(nullptr));
    const json infinite = kInfinity;
    EXPECT_FALSE(DiagnosticAttachmentParser::number(&infinite));
    const json integral = 3;
    EXPECT_EQ(DiagnosticAttachmentParser::number(&integral), 3.0);
}

TEST(DiagnosticAttachmentParserTest, RectanglesNeedAllFourKeysWithinTheLimit) {
    struct Case {
        const char* name;
        json value;
        bool accepted;
    };
    const Case cases[] = {
        {"the limit itself", rect(1'000'000, -1'000'000, 2, 3), true},
        {"extra keys",
         [] {
             auto r = rect(0, 0, 1, 1);
             r["Extra"] = "x";
             return r;
         }(),
         true},
        {"half past the limit", rect(1'000'000.5, 0, 1, 1), false},
        {"infinite", rect(0, kInfinity, 1, 1), false},
        {"not a number", rect(0, 0, kNaN, 1), false},
        {"a Boolean width", rect(0, 0, true, 1), false},
        {"no height", json{{"X", 0}, {"Y", 0}, {"Width", 1}}, false},
        {"not a dictionary", json::array({0, 0, 1, 1}), false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(DiagnosticAttachmentParser::rectangle(&test.value).has_value(), test.accepted) << test.name;
    }
    const json negative = rect(-5, 6, -7, 8);
    EXPECT_EQ(DiagnosticAttachmentParser::rectangle(&negative), (DiagnosticRect{-5, 6, -7, 8})) << "sizes may be negative";
}

DiagnosticWindow layoutWindow(int64_t slot) {
    DiagnosticWindow window;
    window.slot = slot;
    return window;
}

TEST(DiagnosticContextTest, FinitenessFollowsTheSizeAndWindowRules) {
    struct Case {
        const char* name;
        void (*change)(DiagnosticContext&);
        bool finite;
    };
    const Case cases[] = {
        {"two windows, full width",
         [](DiagnosticContext& c) {
             c.windows = {layoutWindow(0), layoutWindow(1)};
             c.currentDisplayWidth = 32'768;
         },
         true},
        {"three windows",
         [](DiagnosticContext& c) {
             c.windows = {layoutWindow(0), layoutWindow(1), layoutWindow(1)};
         },
         false},
        {"negative configured height", [](DiagnosticContext& c) { c.configuredHeight = -1; }, false},
        {"configured height too large", [](DiagnosticContext& c) { c.configuredHeight = 32'769; }, false},
        {"sampled at infinity", [](DiagnosticContext& c) { c.sampledAt = kInfinity; }, false},
        {"a window sampled at NaN",
         [](DiagnosticContext& c) {
             c.windows = {layoutWindow(0)};
             c.windows[0].cgSampledAt = kNaN;
         },
         false},
        {"a target past the limit",
         [](DiagnosticContext& c) {
             c.windows = {layoutWindow(0)};
             c.windows[0].target = DiagnosticRect{0, 0, 1'000'001, 1};
         },
         false},
        {"an infinite window-list frame",
         [](DiagnosticContext& c) {
             c.windows = {layoutWindow(0)};
             c.windows[0].cgActual = DiagnosticRect{kInfinity, 0, 1, 1};
         },
         false},
        {"an odd status is no part of it",
         [](DiagnosticContext& c) {
             c.windows = {layoutWindow(0)};
             c.windows[0].cgStatus = 99;
         },
         true},
    };
    for (const auto& test : cases) {
        DiagnosticContext context;
        context.sampledAt = 12.5;
        test.change(context);
        EXPECT_EQ(context.finite(), test.finite) << test.name;
    }
}

TEST(DiagnosticRecordsJsonTest, AbsentOptionalsAreLeftOutAndReadBack) {
    DiagnosticWindow journal;
    journal.slot = 1;
    journal.target = DiagnosticRect{1, 2, 3, 4};
    journal.geometrySource = DiagnosticWindow::journal;
    journal.targetSource = DiagnosticWindow::journal;
    journal.cgSampledAt = 9.5;
    journal.cgStatus = DiagnosticWindow::noQualifiedEntry;
    journal.ledgerPhase = 2;
    DiagnosticContext context;
    context.sampledAt = 9.5;
    context.generation = 7;
    context.physicalSpace = 18'446'744'073'709'551'615ull;
    context.windows = {journal};
    context.windowSelectionSource = DiagnosticContext::journalTargets;
    context.windowSelectionStatus = DiagnosticContext::targetsFound;
    DiagnosticFrame frame;
    frame.status = 0;
    DiagnosticExport body{1, std::nullopt, DiagnosticExport::sampling, {DiagnosticRecord{10, 0.5, context, frame}}};

    const std::string bytes = platform::JsonWriter::canonical(body.toJson());
    const json parsed = json::parse(bytes);
    EXPECT_FALSE(parsed.contains("generation"));
    const json& record = parsed["records"][0];
    EXPECT_EQ(record["frame"], json({{"status", 0}})) << "no image buffer: no buffer sizes";
    EXPECT_EQ(record["context"]["physicalSpace"].get<uint64_t>(), 18'446'744'073'709'551'615ull) << "kept exact";
    const json& window = record["context"]["windows"][0];
    for (const char* absent : {"actual", "axError", "fullscreen", "cgActual", "cgOnscreen"})
        EXPECT_FALSE(window.contains(absent)) << absent;
    EXPECT_EQ(DiagnosticExport::fromJson(parsed), body);

    json extended = parsed;
    extended["records"][0]["context"]["unknown"] = 1;
    extended["records"][0]["context"]["windows"][0]["actual"] = nullptr;
    EXPECT_EQ(DiagnosticExport::fromJson(extended), body) << "unknown keys ignored, null optional read as absent";
}

}  // namespace
}  // namespace vantoro::testing
