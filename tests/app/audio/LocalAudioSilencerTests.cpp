#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteHistory.h"
#include "native/App/audio/LocalAudioRouteSilencer.h"
#include "native/App/audio/LocalAudioSilencer.h"

namespace vantoro {
namespace {

using Phase = AudioMuteRecord::Phase;
using Case = LocalAudioSilencerFailure::Case;

const AudioMuteTarget speakers{62, "Speakers"};
const AudioMuteTarget headphones{70, "Headphones"};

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

Case failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const LocalAudioSilencerFailure& failure) {
        return failure.value();
    }
    ADD_FAILURE() << "no failure";
    return Case::held;
}

TEST(LocalAudioSilencer, MutesOnlyWhatWasUnmutedAndGivesEachDeviceBackItsOwnState) {
    Bench bench{{{speakers, 1u}, {headphones, 0u}}, {}, {headphones, speakers}};
    LocalAudioSilencer silencer(bench.access());
    silencer.silence();
    EXPECT_EQ(bench.events(), (std::vector<std::string>{"original-mute-observed", "already-muted-no-write",
                                                        "original-mute-observed", "mute-write-armed", "mute-write-confirmed"}));
    EXPECT_EQ(bench.journal[2].second.size(), 2u) << "each snapshot holds every record so far";
    EXPECT_EQ(bench.devices[headphones], 1u);
    silencer.silence();
    EXPECT_EQ(bench.journal.size(), 5u) << "a passing re-check writes nothing";
    EXPECT_TRUE(silencer.restore());
    EXPECT_EQ(bench.devices[speakers], 1u);
    EXPECT_EQ(bench.devices[headphones], 0u);
    EXPECT_EQ(silencer.records()[0].phase, Phase::unchanged);
    EXPECT_EQ(silencer.records()[1].phase, Phase::restored);
    EXPECT_TRUE(AudioMuteHistory::valid(bench.history()));
    EXPECT_EQ(failureOf([&] { silencer.silence(); }), Case::held);
}

TEST(LocalAudioSilencer, KeepsTheOwnersUnmuteAndHoldsAWriteItCannotProve) {
    Bench owner{{{speakers, 1u}}, {}, {speakers}};
    LocalAudioSilencer unmuted(owner.access());
    unmuted.silence();
    owner.devices[speakers] = 0u;
    EXPECT_EQ(failureOf([&] { unmuted.silence(); }), Case::ownerChanged);
    EXPECT_EQ(owner.events().back(), "owner-mute-change-preserved");
    EXPECT_TRUE(unmuted.restore());
    EXPECT_EQ(owner.devices[speakers], 0u) << "the owner's change is kept";

    Bench ignored{{{speakers, 0u}}, {speakers}, {speakers}};
    LocalAudioSilencer held(ignored.access());
    EXPECT_EQ(failureOf([&] { held.silence(); }), Case::held);
    EXPECT_EQ(ignored.events().back(), "mute-write-unconfirmed");
    EXPECT_EQ(held.records()[0], (AudioMuteRecord{speakers, 0, Phase::held, 0u}));
    EXPECT_FALSE(held.restore());
    EXPECT_EQ(ignored.events().back(), "mute-write-unconfirmed") << "a held record is never written again";
}

TEST(LocalAudioSilencer, AnUnreadableSecondDeviceLeavesTheFirstRestorable) {
    Bench bench{{{speakers, 0u}, {headphones, std::nullopt}}, {}, {speakers, headphones}};
    LocalAudioSilencer silencer(bench.access());
    EXPECT_EQ(failureOf([&] { silencer.silence(); }), Case::unavailable);
    EXPECT_EQ(silencer.records().size(), 1u);
    EXPECT_TRUE(silencer.restore());
    EXPECT_EQ(bench.devices[speakers], 0u);
}

TEST(LocalAudioSilencer, AFailedJournalWritePoisonsIt) {
    Bench bench{{{speakers, 0u}}, {}, {speakers}};
    LocalAudioSilencer silencer(bench.access());
    silencer.silence();
    bench.journalFails = true;
    bench.devices[speakers] = 0u;
    EXPECT_THROW(silencer.silence(), std::runtime_error);
    bench.journalFails = false;
    EXPECT_EQ(failureOf([&] { silencer.restore(); }), Case::held);
    EXPECT_FALSE(silencer.clean());
}

TEST(LocalAudioRouteSilencer, FollowsTheDefaultOutputIntoANewEpisode) {
    Bench bench{{{speakers, 0u}, {headphones, 0u}}, {}, {}};
    std::optional<AudioMuteTarget> output = speakers;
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
    EXPECT_EQ(bench.devices[speakers], 1u);
    output = headphones;
    route.silence();
    EXPECT_EQ(acquired, 2);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0][0].phase, Phase::restored);
    EXPECT_EQ(bench.devices[speakers], 0u);
    EXPECT_EQ(bench.devices[headphones], 1u);
    route.restore();
    route.restore();
    EXPECT_EQ(closed.size(), 2u) << "a second restore does nothing";
    EXPECT_EQ(bench.devices[headphones], 0u);
}

TEST(LocalAudioRouteSilencer, RefusesACensusThatDoesNotStartWithTheDefaultOutput) {
    Bench bench{{{speakers, 0u}}, {}, {}};
    bool closedEmpty = false;
    LocalAudioRouteSilencer route({[] { return speakers; },
                                   [] {
                                       return std::vector{headphones, speakers};
                                   },
                                   [&](const std::vector<AudioMuteTarget>&) -> std::unique_ptr<LocalAudioSilencer> {
                                       throw std::runtime_error("unreachable");
                                   },
                                   [&](const std::vector<AudioMuteRecord>& records) { closedEmpty = records.empty(); }});
    EXPECT_EQ(failureOf([&] { route.silence(); }), Case::unavailable);
    route.restore();
    EXPECT_TRUE(closedEmpty);

    LocalAudioRouteSilencer failing({[] { return speakers; }, [] { return std::vector{speakers}; },
                                     [](const std::vector<AudioMuteTarget>&) -> std::unique_ptr<LocalAudioSilencer> {
                                         throw std::runtime_error("journal refused");
                                     },
                                     [](const std::vector<AudioMuteRecord>&) {}});
    EXPECT_THROW(failing.silence(), std::runtime_error);
    EXPECT_EQ(failureOf([&] { failing.restore(); }), Case::held) << "an acquisition that failed holds";
}

}  // namespace
}  // namespace vantoro
