#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteHistory.h"
#include "native/App/audio/LocalAudioRouteSilencer.h"
#include "native/App/audio/LocalAudioSilencer.h"
#include "tests/app/audio/AudioOutputTargets.h"

namespace vantoro {
namespace {

using Phase = AudioMuteRecord::Phase;
using SilencerCase = LocalAudioSilencerFailure::Case;

using testing::kHeadphones;
using testing::kSpeakers;

// Devices in memory: a device may ignore writes; every journal snapshot is kept.
struct Bench {
    std::map<AudioMuteTarget, std::optional<uint32_t>> devices;
    std::set<AudioMuteTarget> ignoring;
    std::vector<AudioMuteTarget> targets;
    std::vector<std::pair<std::string, std::vector<AudioMuteRecord>>> journal;
    bool journalFails = false;

    LocalAudioSilencer::Access access() {
        return {[this] { return targets; }, [this](const AudioMuteTarget& target) { return devices[target]; },
                [this](const AudioMuteTarget& target, uint32_t value) {
                    if (!ignoring.contains(target)) devices[target] = value;
                    return true;
                },
                [this](const std::string& event, const std::vector<AudioMuteRecord>& records) {
                    if (journalFails) throw std::runtime_error("disk full");
                    journal.emplace_back(event, records);
                }};
    }
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& [event, records] : journal) names.push_back(event);
        return names;
    }
    std::vector<std::vector<AudioMuteRecord>> history() const {
        std::vector<std::vector<AudioMuteRecord>> snapshots;
        for (const auto& [event, records] : journal) snapshots.push_back(records);
        return snapshots;
    }
};

SilencerCase failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const LocalAudioSilencerFailure& failure) {
        return failure.value();
    }
    ADD_FAILURE() << "no failure";
    return SilencerCase::held;
}

TEST(LocalAudioSilencer, MutesOnlyWhatWasUnmutedAndGivesEachDeviceBackItsOwnState) {
    Bench bench{{{kSpeakers, 1u}, {kHeadphones, 0u}}, {}, {kHeadphones, kSpeakers}};
    LocalAudioSilencer silencer(bench.access());
    silencer.silence();
    EXPECT_EQ(bench.events(), (std::vector<std::string>{"original-mute-observed", "already-muted-no-write",
                                                        "original-mute-observed", "mute-write-armed", "mute-write-confirmed"}));
    EXPECT_EQ(bench.journal[2].second.size(), 2u) << "each snapshot holds every record so far";
    EXPECT_EQ(bench.devices[kHeadphones], 1u);
    silencer.silence();
    EXPECT_EQ(bench.journal.size(), 5u) << "a passing re-check writes nothing";
    EXPECT_TRUE(silencer.restore());
    EXPECT_EQ(bench.devices[kSpeakers], 1u);
    EXPECT_EQ(bench.devices[kHeadphones], 0u);
    EXPECT_EQ(silencer.records()[0].phase, Phase::unchanged);
    EXPECT_EQ(silencer.records()[1].phase, Phase::restored);
    EXPECT_TRUE(AudioMuteHistory::valid(bench.history()));
    EXPECT_EQ(failureOf([&] { silencer.silence(); }), SilencerCase::held);
}

TEST(LocalAudioSilencer, KeepsTheOwnersUnmuteAndHoldsAWriteItCannotProve) {
    Bench owner{{{kSpeakers, 1u}}, {}, {kSpeakers}};
    LocalAudioSilencer unmuted(owner.access());
    unmuted.silence();
    owner.devices[kSpeakers] = 0u;
    EXPECT_EQ(failureOf([&] { unmuted.silence(); }), SilencerCase::ownerChanged);
    EXPECT_EQ(owner.events().back(), "owner-mute-change-preserved");
    EXPECT_TRUE(unmuted.restore());
    EXPECT_EQ(owner.devices[kSpeakers], 0u) << "the owner's change is kept";

    Bench ignored{{{kSpeakers, 0u}}, {kSpeakers}, {kSpeakers}};
    LocalAudioSilencer held(ignored.access());
    EXPECT_EQ(failureOf([&] { held.silence(); }), SilencerCase::held);
    EXPECT_EQ(ignored.events().back(), "mute-write-unconfirmed");
    EXPECT_EQ(held.records()[0], (AudioMuteRecord{kSpeakers, 0, Phase::held, 0u}));
    EXPECT_FALSE(held.restore());
    EXPECT_EQ(ignored.events().back(), "mute-write-unconfirmed") << "a held record is never written again";
}

TEST(LocalAudioSilencer, AnUnreadableSecondDeviceLeavesTheFirstRestorable) {
    Bench bench{{{kSpeakers, 0u}, {kHeadphones, std::nullopt}}, {}, {kSpeakers, kHeadphones}};
    LocalAudioSilencer silencer(bench.access());
    EXPECT_EQ(failureOf([&] { silencer.silence(); }), SilencerCase::unavailable);
    EXPECT_EQ(silencer.records().size(), 1u);
    EXPECT_TRUE(silencer.restore());
    EXPECT_EQ(bench.devices[kSpeakers], 0u);
}

TEST(LocalAudioSilencer, AFailedJournalWritePoisonsIt) {
    Bench bench{{{kSpeakers, 0u}}, {}, {kSpeakers}};
    LocalAudioSilencer silencer(bench.access());
    silencer.silence();
    bench.journalFails = true;
    bench.devices[kSpeakers] = 0u;
    EXPECT_THROW(silencer.silence(), std::runtime_error);
    bench.journalFails = false;
    EXPECT_EQ(failureOf([&] { silencer.restore(); }), SilencerCase::held);
    EXPECT_FALSE(silencer.clean());
}

TEST(LocalAudioRouteSilencer, FollowsTheDefaultOutputIntoANewEpisode) {
    Bench bench{{{kSpeakers, 0u}, {kHeadphones, 0u}}, {}, {}};
    std::optional<AudioMuteTarget> output = kSpeakers;
    std::vector<std::vector<AudioMuteRecord>> closed;
    int acquired = 0;
    LocalAudioRouteSilencer route({[&] { return output; }, [&] { return std::vector{*output}; },
                                   [&](const std::vector<AudioMuteTarget>& targets) {
                                       ++acquired;
                                       bench.targets = targets;
                                       return std::make_unique<LocalAudioSilencer>(bench.access());
                                   },
                                   [&](const std::vector<AudioMuteRecord>& records) { closed.push_back(records); }});
    route.silence();
    EXPECT_EQ(bench.devices[kSpeakers], 1u);
    output = kHeadphones;
    route.silence();
    EXPECT_EQ(acquired, 2);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0][0].phase, Phase::restored);
    EXPECT_EQ(bench.devices[kSpeakers], 0u);
    EXPECT_EQ(bench.devices[kHeadphones], 1u);
    route.restore();
    route.restore();
    EXPECT_EQ(closed.size(), 2u) << "a second restore does nothing";
    EXPECT_EQ(bench.devices[kHeadphones], 0u);
}

TEST(LocalAudioRouteSilencer, RefusesACensusThatDoesNotStartWithTheDefaultOutput) {
    Bench bench{{{kSpeakers, 0u}}, {}, {}};
    bool closedEmpty = false;
    LocalAudioRouteSilencer route({[] { return kSpeakers; },
                                   [] {
                                       return std::vector{kHeadphones, kSpeakers};
                                   },
                                   [&](const std::vector<AudioMuteTarget>&) -> std::unique_ptr<LocalAudioSilencer> {
                                       throw std::runtime_error("unreachable");
                                   },
                                   [&](const std::vector<AudioMuteRecord>& records) { closedEmpty = records.empty(); }});
    EXPECT_EQ(failureOf([&] { route.silence(); }), SilencerCase::unavailable);
    route.restore();
    EXPECT_TRUE(closedEmpty);

    LocalAudioRouteSilencer failing({[] { return kSpeakers; }, [] { return std::vector{kSpeakers}; },
                                     [](const std::vector<AudioMuteTarget>&) -> std::unique_ptr<LocalAudioSilencer> {
                                         throw std::runtime_error("journal refused");
                                     },
                                     [](const std::vector<AudioMuteRecord>&) {}});
    EXPECT_THROW(failing.silence(), std::runtime_error);
    EXPECT_EQ(failureOf([&] { failing.restore(); }), SilencerCase::held) << "an acquisition that failed holds";
}

}  // namespace
}  // namespace vantoro
