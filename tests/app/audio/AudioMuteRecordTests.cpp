#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteHistory.h"
#include "native/App/audio/AudioMuteRecord.h"
#include "native/App/audio/AudioMuteTargetCensus.h"
#include "platform/encoding/DecodingError.h"
#include "tests/app/audio/AudioOutputTargets.h"

namespace vantoro {
namespace {

using Phase = AudioMuteRecord::Phase;

const AudioMuteTarget builtInSpeakers{62, "BuiltInSpeakerDevice"};
using testing::kHeadphones;

AudioMuteRecord record(const AudioMuteTarget& target, uint32_t original, Phase phase, std::optional<uint32_t> observed) {
    return {target, original, phase, observed};
}

TEST(AudioMuteRecord, JsonLeavesAbsentObservedOutAndRefusesUnknownPhases) {
    const auto held = record(builtInSpeakers, 0, Phase::held, std::nullopt);
    EXPECT_EQ(nlohmann::json(held).dump(), R"({"original":0,"phase":"held","target":{"id":62,"uid":"BuiltInSpeakerDevice"}})");
    EXPECT_EQ(nlohmann::json(held).get<AudioMuteRecord>(), held);
    auto json = nlohmann::json(held);
    json["phase"] = "silenced";
    EXPECT_THROW(json.get<AudioMuteRecord>(), platform::DecodingError);
    json["phase"] = 1;
    EXPECT_THROW(json.get<AudioMuteRecord>(), platform::DecodingError);
}

TEST(AudioMuteRecord, OnlyTheFourSettledStatesAreClean) {
    struct Case {
        AudioMuteRecord record;
        bool clean;
    };
    const Case cases[] = {
        {record(builtInSpeakers, 0, Phase::restored, 0), true},
        {record(builtInSpeakers, 1, Phase::restored, 0), false},
        {record(builtInSpeakers, 1, Phase::unchanged, 1), true},
        {record(builtInSpeakers, 1, Phase::ownerChanged, 0), true},
        {record(builtInSpeakers, 0, Phase::notIssued, 0), true},
        {record(builtInSpeakers, 0, Phase::notIssued, 1), false},
        {record(builtInSpeakers, 0, Phase::muted, 1), false},
        {record(builtInSpeakers, 0, Phase::held, 0), false},
        {record(builtInSpeakers, 0, Phase::restored, std::nullopt), false},
    };
    for (const auto& [candidate, clean] : cases) {
        EXPECT_EQ(candidate.settledCleanly(), clean) << nlohmann::json(candidate).dump();
    }
}

TEST(AudioMuteHistory, AcceptsOnlyAllowedStepsWithTheirEntryConditions) {
    using History = std::vector<std::vector<AudioMuteRecord>>;
    const auto observed0 = record(builtInSpeakers, 0, Phase::observed, 0);
    const auto observed1 = record(builtInSpeakers, 1, Phase::observed, 1);
    struct Case {
        const char* name;
        History history;
        bool valid;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"mute and restore",
         {{observed0},
          {record(builtInSpeakers, 0, Phase::muteArmed, 0)},
          {record(builtInSpeakers, 0, Phase::muted, 1)},
          {record(builtInSpeakers, 0, Phase::restoreArmed, 1)},
          {record(builtInSpeakers, 0, Phase::restored, 0)}},
         true},
        {"muted without arming", {{observed0}, {record(builtInSpeakers, 0, Phase::muted, 1)}}, false},
        {"armed though already muted", {{observed1}, {record(builtInSpeakers, 1, Phase::muteArmed, 1)}}, false},
        {"already muted",
         {{observed1}, {record(builtInSpeakers, 1, Phase::muted, 1)}, {record(builtInSpeakers, 1, Phase::unchanged, 1)}},
         true},
        {"held without a value",
         {{observed0},
          {record(builtInSpeakers, 0, Phase::muteArmed, 0)},
          {record(builtInSpeakers, 0, Phase::held, std::nullopt)}},
         true},
        {"out of a final phase",
         {{observed0}, {record(builtInSpeakers, 0, Phase::notIssued, 0)}, {record(builtInSpeakers, 0, Phase::muteArmed, 0)}},
         false},
        {"restored with original 1",
         {{observed1}, {record(builtInSpeakers, 1, Phase::muted, 1)}, {record(builtInSpeakers, 1, Phase::restored, 0)}},
         false},
        {"observed value changes in place", {{observed0}, {record(builtInSpeakers, 0, Phase::observed, 1)}}, false},
        {"a record disappears", {{observed0}, {}}, false},
        {"a late target starts observed", {{observed0}, {observed0, record(kHeadphones, 1, Phase::observed, 1)}}, true},
        {"a late target starts muted", {{observed0}, {observed0, record(kHeadphones, 1, Phase::muted, 1)}}, false},
        {"one id, two uids", {{observed0, record({62, "Other"}, 0, Phase::observed, 0)}}, false},
        {"empty snapshots", {{}, {}}, true},
    };
    for (const auto& [name, history, valid] : cases) EXPECT_EQ(AudioMuteHistory::valid(history), valid) << name;

    std::vector<AudioMuteRecord> seventeen;
    for (uint32_t id = 1; id <= 17; ++id) seventeen.push_back(record({id, "device"}, 0, Phase::observed, 0));
    EXPECT_FALSE(AudioMuteHistory::valid({seventeen}));
    seventeen.pop_back();
    EXPECT_TRUE(AudioMuteHistory::valid({seventeen}));
}

TEST(AudioMuteTargetCensus, TurnsTheTwoDefaultReadsIntoDistinctTargets) {
    const AudioOutputSelectorObservation a{true, 4, 62, "BuiltInSpeakerDevice"};
    const AudioOutputSelectorObservation b{true, 4, 70, "Headphones"};
    EXPECT_EQ(AudioMuteTargetCensus::complete({a, a}), (std::vector<AudioMuteTarget>{builtInSpeakers}));
    EXPECT_EQ(AudioMuteTargetCensus::complete({b, a}), (std::vector<AudioMuteTarget>{kHeadphones, builtInSpeakers}));
    const AudioOutputSelectorObservation unusable[] = {
        {false, 4, 62, "BuiltInSpeakerDevice"},
        {true, 8, 62, "BuiltInSpeakerDevice"},
        {true, 4, 0, std::nullopt},
        {true, 4, 62, std::nullopt},
        {true, 4, 62, ""},
        {true, 4, 62, std::string(1025, 'u')},
        {true, 4, 62, "AnotherUID"},
    };
    for (const auto& observation : unusable) {
        EXPECT_TRUE(AudioMuteTargetCensus::complete({a, observation}).empty()) << observation.reportedSize;
    }
    EXPECT_TRUE(AudioMuteTargetCensus::complete({a}).empty());
    const AudioOutputSelectorObservation longest{true, 4, 62, std::string(1024, 'u')};
    EXPECT_EQ(AudioMuteTargetCensus::complete({longest, longest}).size(), 1u);
}

}  // namespace
}  // namespace vantoro
