#include <gtest/gtest.h>

#include <vector>

#include "native/App/diagnostics/DiagnosticPreference.h"
#include "native/App/diagnostics/NumericDiagnosticTrail.h"
#include "platform/files/UserDefaults.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using Fields = std::map<std::string, int64_t>;

class NumericDiagnosticTrailTest : public VantoroTest {};

// A well-made snapshot of `rows` rows, seq and ms rising, stage 1.
Fields snapshotOf(size_t rows) {
    Fields fields;
    for (size_t row = 0; row < rows; ++row) {
        const std::vector<int64_t> values{static_cast<int64_t>(row) + 1, 1000 + static_cast<int64_t>(row), 1, 0, 1, 0, 0, 0};
        for (size_t position = 0; position < values.size(); ++position)
            fields[NumericDiagnosticTrail::fieldName(row, position)] = values[position];
    }
    return fields;
}

TEST_F(NumericDiagnosticTrailTest, ThePreferenceIsOnUntilWrittenAndSwitchesRecordingAtOnce) {
    auto defaults = platform::UserDefaults::standard();
    EXPECT_TRUE(DiagnosticPreference::enabled(defaults)) << "never written";
    NumericDiagnosticTrail trail;
    trail.note(1, 2, 0, 0, 0);
    defaults.setBool(DiagnosticPreference::key, false);
    EXPECT_FALSE(DiagnosticPreference::enabled(defaults));
    trail.note(1, 3, 0, 0, 0);
    const auto kept = trail.snapshot();
    EXPECT_EQ(kept.size(), 8u) << "nothing recorded while off";
    defaults.setBool(DiagnosticPreference::key, true);
    trail.note(1, 3, 0, 0, 0);
    EXPECT_EQ(trail.rows().size(), 2u) << "recording resumes without losing the rows";
    EXPECT_EQ(trail.snapshot().at("trail0_stage"), 2);
}

TEST_F(NumericDiagnosticTrailTest, RowsAreClampedAndRepeatsOfAStageAreRecordedOnce) {
    clock().advance(std::chrono::milliseconds(1234567));
    NumericDiagnosticTrail trail([] { return true; });
    trail.note(-4, 12, 5'000'000, -3, 7);
    trail.note(2, 5, 0, 0, 0);
    trail.note(-1, 12, 4'000'000, -9, 7);  // the same six values after clamping
    trail.note(0, 12, 1'000'000, 0, 8);
    ASSERT_EQ(trail.rows().size(), 3u);
    const auto& first = trail.rows()[0];
    EXPECT_EQ(first, (NumericDiagnosticTrail::Row{1, first[1], 0, 0, 12, 1'000'000, 0, 7}));
    EXPECT_EQ(first[1], static_cast<int64_t>(clock().uptimeNanoseconds() / 1'000'000));
    EXPECT_EQ(trail.rows()[2][7], 8) << "a different arg1 is a new row";
    EXPECT_FALSE(NumericDiagnosticTrail::validSnapshot(trail.snapshot())) << "stage 12 is outside a valid snapshot";
}

TEST_F(NumericDiagnosticTrailTest, TheTrailKeepsTheNewestTwentyRowsAndANewSessionChangesTheValues) {
    NumericDiagnosticTrail trail([] { return true; });
    for (int64_t index = 1; index <= 25; ++index) trail.note(0, 2, 0, index, 0);
    const auto snapshot = trail.snapshot();
    EXPECT_EQ(snapshot.size(), 160u);
    EXPECT_EQ(snapshot.at("trail0_seq"), 6);
    EXPECT_EQ(snapshot.at("trail19_seq"), 25);
    EXPECT_TRUE(NumericDiagnosticTrail::validSnapshot(snapshot));

    trail.note(0, 2, 0, 25, 0);
    EXPECT_EQ(trail.sequence(), 25) << "a repeat is dropped";
    trail.beginSession();
    trail.note(0, 2, 0, 25, 0);
    EXPECT_EQ(trail.sequence(), 27) << "the session row, then the same event in the new session";
    EXPECT_EQ(trail.rows()[18][4], 1);
    EXPECT_EQ(trail.rows()[19][2], 1);
}

TEST_F(NumericDiagnosticTrailTest, SustainedLagAnswersOncePerSessionAfterFiveSeconds) {
    NumericDiagnosticTrail trail([] { return false; });
    std::vector<bool> answers;
    for (double now : {100.0, 102.0, 104.0, 105.0, 106.0}) answers.push_back(trail.sustainedLag(now, 600));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, true, false}));
    trail.beginSession();
    EXPECT_FALSE(trail.sustainedLag(200, 600));
    EXPECT_TRUE(trail.sustainedLag(205, 600)) << "a new session can answer again";

    NumericDiagnosticTrail gaps([] { return true; });
    EXPECT_FALSE(gaps.sustainedLag(100, 600));
    EXPECT_FALSE(gaps.sustainedLag(107, 600)) << "a gap of 7 s starts over";
    EXPECT_TRUE(gaps.sustainedLag(112, 600));
    NumericDiagnosticTrail shortLag([] { return true; });
    EXPECT_FALSE(shortLag.sustainedLag(100, 600));
    EXPECT_FALSE(shortLag.sustainedLag(103, 100));
    EXPECT_FALSE(shortLag.sustainedLag(106, 600)) << "a short lag ends the episode";
}

TEST_F(NumericDiagnosticTrailTest, SnapshotsAndValuesAreJudgedByTheTrailRules) {
    EXPECT_TRUE(NumericDiagnosticTrail::validSnapshot({}));
    EXPECT_TRUE(NumericDiagnosticTrail::validSnapshot({{"stage", 99}})) << "other names are ignored";
    auto gap = snapshotOf(3);
    for (const char* suffix : NumericDiagnosticTrail::suffixes) gap.erase(std::string("trail1_") + suffix);
    EXPECT_FALSE(NumericDiagnosticTrail::validSnapshot(gap));
    auto incomplete = snapshotOf(1);
    incomplete.erase("trail0_arg1");
    EXPECT_FALSE(NumericDiagnosticTrail::validSnapshot(incomplete));
    auto equalSeq = snapshotOf(2);
    equalSeq["trail1_seq"] = equalSeq["trail0_seq"];
    EXPECT_FALSE(NumericDiagnosticTrail::validSnapshot(equalSeq));
    auto equalMs = snapshotOf(2);
    equalMs["trail1_ms"] = equalMs["trail0_ms"];
    EXPECT_TRUE(NumericDiagnosticTrail::validSnapshot(equalMs));

    EXPECT_TRUE(NumericDiagnosticTrail::validValue("trail3_ms", 9'999'999'999'999));
    EXPECT_FALSE(NumericDiagnosticTrail::validValue("trail3_ms", 10'000'000'000'000));
    EXPECT_FALSE(NumericDiagnosticTrail::validValue("trail3_arg0", 1'000'001));
    EXPECT_FALSE(NumericDiagnosticTrail::validValue("trail3_arg0", -1));
    EXPECT_FALSE(NumericDiagnosticTrail::validValue("trail20_seq", 1));
    EXPECT_EQ(NumericDiagnosticTrail::fields().size(), 160u);
}

}  // namespace
}  // namespace vantoro::testing
