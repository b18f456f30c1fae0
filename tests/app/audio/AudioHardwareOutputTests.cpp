#include <gtest/gtest.h>

#include "native/App/audio/AudioHardwareOutput.h"
#include "native/App/audio/AudioMuteTargetCensus.h"
#include "platform/mac/AudioHardware.h"
#include "platform/sim/Commands.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

using nlohmann::json;

class AudioHardwareOutputTest : public testing::VantoroTest {
protected:
    // Headphones as the default output, the built-in speakers for alerts.
    void SetUp() override {
        VantoroTest::SetUp();
        headphones_ = simulatedMac().transact([](sim::SimState& state) {
            const uint32_t id = state.audio.add({0, "Headphones", "Headphones", 0});
            state.audio.setDefaults(id, state.audio.defaultOutput);
            return id;
        });
    }

    void addFault(const json& rule) {
        simulatedMac().transact([&](sim::SimState& state) { state.addFault(rule.get<sim::FaultRule>()); });
    }
    uint32_t muteOf(uint32_t id) const { return simulatedMac().read().audio.device(id)->mute; }

    uint32_t headphones_ = 0;
};

TEST_F(AudioHardwareOutputTest, TheCensusListsTheDefaultOutputFirst) {
    const auto targets = AudioMuteTargetCensus::current();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], (AudioMuteTarget{headphones_, "Headphones"}));
    EXPECT_EQ(targets[1].uid, "BuiltInSpeakerDevice");
    addFault({{"operation", "audioSystemDevice"}, {"effect", "return"}, {"value", {{"size", 8}, {"value", headphones_}}}});
    EXPECT_TRUE(AudioMuteTargetCensus::current().empty());
}

TEST_F(AudioHardwareOutputTest, WritesOnlyTheDeviceThatStillCarriesTheTargetsUID) {
    const AudioMuteTarget target{headphones_, "Headphones"};
    EXPECT_TRUE(AudioHardwareOutput::setMute(target, 1));
    EXPECT_EQ(muteOf(headphones_), 1u);
    EXPECT_EQ(AudioHardwareOutput::mute(target), 1u);

    // Another device behind the same id: nothing is written.
    EXPECT_FALSE(AudioHardwareOutput::setMute({headphones_, "Other"}, 0));
    EXPECT_EQ(muteOf(headphones_), 1u);
    EXPECT_EQ(AudioHardwareOutput::mute({headphones_, "Other"}), std::nullopt);

    // The UID changes during the write: written, but not reported as done.
    const json renamed = json::array({{{"command", "setAudioDevice"}, {"device", headphones_}, {"uid", "Renamed"}}});
    addFault({{"operation", "audioDeviceUID"}, {"effect", "mutate"}, {"skip", 2}, {"value", renamed}});
    EXPECT_FALSE(AudioHardwareOutput::setMute(target, 0));
    EXPECT_EQ(muteOf(headphones_), 0u);
}

TEST_F(AudioHardwareOutputTest, DevicesMayRefuseOrIgnoreTheWrite) {
    const AudioMuteTarget target{headphones_, "Headphones"};
    simulatedMac().transact([&](sim::SimState& state) {
        sim::Commands::run(state, {{"command", "setAudioDevice"}, {"device", headphones_}, {"muteWrites", "refuse"}});
    });
    EXPECT_FALSE(AudioHardwareOutput::setMute(target, 1));
    simulatedMac().transact([&](sim::SimState& state) {
        sim::Commands::run(state, {{"command", "setAudioDevice"}, {"device", headphones_}, {"muteWrites", "ignore"}});
    });
    EXPECT_TRUE(AudioHardwareOutput::setMute(target, 1));
    EXPECT_EQ(AudioHardwareOutput::mute(target), 0u);
}

}  // namespace
}  // namespace vantoro
