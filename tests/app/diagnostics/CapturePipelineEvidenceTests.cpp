#include <gtest/gtest.h>

#include "native/App/diagnostics/CapturePipelineEvidence.h"

namespace vantoro::testing {
namespace {

using Event = CapturePipelineEvidence::Event;
using Values = std::map<std::string, int64_t>;

TEST(CapturePipelineEvidenceTest, CountsOnlyWhileEnabledAndResetClearsEveryCounter) {
    CapturePipelineEvidence evidence;
    evidence.note(Event::samples);
    EXPECT_TRUE(evidence.values().empty()) << "counting starts disabled";
    evidence.reset(true);
    for (int index = 0; index < 3; ++index) evidence.note(Event::samples);
    EXPECT_EQ(evidence.values(), (Values{{"pipeline_samples", 3}}));
    evidence.reset(true);
    EXPECT_TRUE(evidence.values().empty()) << "reset clears even when enabled stays";
    evidence.reset(false);
    evidence.note(Event::encoded);
    EXPECT_TRUE(evidence.values().empty());
}

TEST(CapturePipelineEvidenceTest, ACounterStopsAtOneMillion) {
    CapturePipelineEvidence evidence;
    evidence.reset(true);
    for (int64_t index = 0; index < CapturePipelineEvidence::countLimit + 2; ++index) evidence.note(Event::busy);
    EXPECT_EQ(evidence.values(), (Values{{"pipeline_busy", 1'000'000}}));
}

TEST(CapturePipelineEvidenceTest, FieldsNameEveryEventWhateverWasCounted) {
    const auto& fields = CapturePipelineEvidence::fields();
    EXPECT_EQ(fields.size(), 11u);
    for (const char* name : {"pipeline_samples", "pipeline_otherStatus", "pipeline_noPixels", "pipeline_backpressure",
                             "pipeline_rateLimited", "pipeline_encoded"})
        EXPECT_TRUE(fields.contains(name)) << name;
}

}  // namespace
}  // namespace vantoro::testing
