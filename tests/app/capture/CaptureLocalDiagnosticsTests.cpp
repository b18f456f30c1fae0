#include <chrono>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/app/capture/CaptureStartFixture.h"
#include "tests/app/capture/CaptureStartRequests.h"
#include "tests/support/WaitUntil.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

TEST_F(CaptureStartTest, AStoppedCapturesRecordsAreKeptForTheLocalExport) {
    capture().setNativeSpacesMode(false);
    capture().enableLocalDiagnostics(true);
    ASSERT_EQ(startError(kPhoneRequest), "");
    const int64_t generation = capture().generationForTesting();
    const auto stream = capture().streamSlotForTesting().current();
    pauseFor(std::chrono::seconds(5));
    EXPECT_EQ(json::parse(capture().exportLocalDiagnostics())["lifecycle"], 2) << "contexts were published while streaming";
    runTask(capture().stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));

    const json body = json::parse(capture().exportLocalDiagnostics());
    EXPECT_EQ(body["lifecycle"], 0);
    EXPECT_EQ(body["generation"], generation) << "the stopped capture's own generation";
    const auto& records = body["records"];
    ASSERT_GE(records.size(), 5u);
    EXPECT_LE(records.size(), 32u);
    const auto layoutWindows = capture().windows().diagnosticWindowRead()();
    for (size_t index = 0; index < records.size(); ++index) {
        const auto& record = records[index];
        if (index > 0) {
            EXPECT_GE(record["capturedAt"].get<double>() - records[index - 1]["capturedAt"].get<double>(), 0.5);
        }
        EXPECT_GE(record["contextAge"].get<double>(), 0);
        const auto& context = record["context"];
        EXPECT_EQ(context["generation"], generation);
        EXPECT_EQ(context["windowSelectionSource"], 0);
        EXPECT_EQ(context["windowSelectionStatus"], 0);
        EXPECT_EQ(context["capturedDisplay"], stream->display());
        EXPECT_EQ(context["configuredWidth"], capture().geometry().encoded().width);
        EXPECT_EQ(context["windows"].size(), layoutWindows.size()) << "the layout page's windows";
    }
    int reads = 0;
    for (const auto& row : capture().numericTrail().rows()) reads += row[4] == 11 && row[7] == 0 ? 1 : 0;  // stage, arg1
    EXPECT_GE(reads, 1) << "each context read's duration is noted";

    capture().discardDetailedDiagnostics();
    EXPECT_TRUE(json::parse(capture().exportLocalDiagnostics())["records"].empty());
    EXPECT_TRUE(capture().diagnostics().collecting()) << "the switch stays";
}

TEST_F(CaptureStartTest, TurningDiagnosticsOnDuringACaptureCollectsAtOnce) {
    capture().enableLocalDiagnostics(false);
    ASSERT_EQ(startError(kPhoneRequest), "");
    EXPECT_EQ(json::parse(capture().exportLocalDiagnostics())["lifecycle"], 1) << "tracked with the switch off";
    capture().enableLocalDiagnostics(true);
    ASSERT_TRUE(
        waitUntil([&] { return json::parse(capture().exportLocalDiagnostics())["lifecycle"] == 2; }, std::chrono::seconds(3)));
    const json body = json::parse(capture().exportLocalDiagnostics());
    EXPECT_EQ(body["generation"], capture().generationForTesting());
    ASSERT_TRUE(
        waitUntil([&] { return !json::parse(capture().exportLocalDiagnostics())["records"].empty(); }, std::chrono::seconds(3)));
    const auto context = json::parse(capture().exportLocalDiagnostics())["records"][0]["context"];
    EXPECT_EQ(context["windowSelectionSource"], 1) << "native-Spaces mode samples the journal's targets";
    EXPECT_NE(context["windowSelectionStatus"], 0);
}

}  // namespace
}  // namespace vantoro::testing
