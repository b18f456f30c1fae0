#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/App/capture/stop/CaptureCleanupStage.h"
#include "native/App/diagnostics/CleanupDiagnosticExport.h"
#include "native/App/diagnostics/DiagnosticSaveAvailability.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;
using Failure = CleanupDiagnosticExport::Failure;

json validCleanup() {
    return {{"format", 1},
            {"errorCode", -6'000'000'000},
            {"generation", 4},
            {"physicalDisplay", 1},
            {"ownedSurface", 0},
            {"nativeRestorePhase", 0},
            {"physicalMirrors", 0},
            {"physicalMode", 3},
            {"logicalWidth", 1512},
            {"logicalHeight", 982},
            {"pixelWidth", 3024},
            {"pixelHeight", 1964},
            {"stage", "stop-stream"},
            {"failureKind", "capture-or-display-cleanup"},
            {"ownedAdapterRetained", false}};
}

std::optional<Failure::Case> exportRefusal(std::string_view capture, const std::optional<json>& cleanup) {
    try {
        CleanupDiagnosticExport::combine(capture, cleanup);
    } catch (const Failure& failure) {
        return failure.value();
    }
    return std::nullopt;
}

TEST(CleanupDiagnosticExportTest, TheCaptureBodyPassesSortedWithTheCleanupAdded) {
    EXPECT_EQ(CleanupDiagnosticExport::combine("{}", std::nullopt), "{}");
    EXPECT_EQ(CleanupDiagnosticExport::combine(R"({"records":[],"format":1,"lifecycle":0})", std::nullopt),
              R"({"format":1,"lifecycle":0,"records":[]})");
    auto cleanup = validCleanup();
    cleanup["cleanupFrameWidth"] = 1500;
    const json combined = json::parse(CleanupDiagnosticExport::combine(R"({"format":1})", cleanup));
    EXPECT_EQ(combined["cleanup"], cleanup) << "an errorCode beyond the magnitude limit is accepted";
    EXPECT_EQ(exportRefusal(R"({"format":1,"other":2})", std::nullopt), Failure::Case::invalid);
    EXPECT_EQ(exportRefusal("[]", std::nullopt), Failure::Case::invalid);
    EXPECT_EQ(exportRefusal(std::string(65'537, ' '), std::nullopt), Failure::Case::invalid);
    EXPECT_THROW(CleanupDiagnosticExport::combine("{", std::nullopt), json::parse_error);
}

TEST(CleanupDiagnosticExportTest, OnlyAValidCleanupDiagnosticIsAdded) {
    struct Case {
        const char* name;
        void (*change)(json&);
    };
    const Case cases[] = {
        {"no pixelHeight", [](json& c) { c.erase("pixelHeight"); }},
        {"an unknown name", [](json& c) { c["windowTitle"] = 1; }},
        {"an unknown stage", [](json& c) { c["stage"] = "elsewhere"; }},
        {"an unknown kind", [](json& c) { c["failureKind"] = "other"; }},
        {"a retained flag as text", [](json& c) { c["ownedAdapterRetained"] = "false"; }},
        {"a logical width too large", [](json& c) { c["logicalWidth"] = 2'000'000'000; }},
        {"a Boolean number", [](json& c) { c["physicalMode"] = true; }},
        {"format 2", [](json& c) { c["format"] = 2; }},
        {"format as a fraction", [](json& c) { c["format"] = 1.5; }},
        {"cleanup phase 4", [](json& c) { c["cleanupPhase"] = 4; }},
    };
    for (const auto& test : cases) {
        json cleanup = validCleanup();
        test.change(cleanup);
        EXPECT_EQ(exportRefusal("{}", cleanup), Failure::Case::invalid) << test.name;
    }
}

TEST(CleanupDiagnosticExportTest, AResultOverTheBoundIsRefused) {
    // A body just within the bound alone, over it once the cleanup is added.
    const std::string capture = R"({"records":[")" + std::string(65'300, 'x') + R"("]})";
    ASSERT_LE(capture.size(), 65'536u);
    EXPECT_EQ(exportRefusal(capture, validCleanup()), Failure::Case::bound);
}

TEST(CleanupDiagnosticExportTest, EveryCleanupStageOfTheCaptureIsAKnownStage) {
    for (const auto stage : CaptureCleanupStages::all) {
        const auto name = CaptureCleanupStages::name(stage);
        EXPECT_NE(std::find(CleanupDiagnosticExport::stages.begin(), CleanupDiagnosticExport::stages.end(), name),
                  CleanupDiagnosticExport::stages.end())
            << name;
    }
    EXPECT_TRUE(std::is_sorted(CleanupDiagnosticExport::stages.begin(), CleanupDiagnosticExport::stages.end()));
}

TEST(DiagnosticSaveAvailabilityTest, EvidenceIsARecordACleanupOrAPrimaryFailure) {
    struct Case {
        json exported;
        bool evidence;
    };
    const Case cases[] = {
        {{{"records", json::array()}}, false},
        {{{"records", json::array({json::object()})}}, true},
        {{{"records", "text"}}, false},
        {{{"records", json::array()}, {"cleanup", json::object()}}, true},
        {{{"primaryFailure", json::object()}}, true},
        {json::array({1}), false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(DiagnosticSaveAvailability::containsEvidence(test.exported), test.evidence) << test.exported;
}

}  // namespace
}  // namespace vantoro::testing
