#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/files/Directories.h"
#include "platform/tasks/Clock.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

// Writes a mono 16-bit WAVE file of `seconds` at 48 kHz: a 440 Hz sine of
// `amplitude` (0 for silence).
std::filesystem::path writeTone(const std::filesystem::path& path, double seconds, double amplitude) {
    constexpr uint32_t rate = 48000;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    for (uint32_t index = 0; index < frames; ++index) {
        const auto value = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * std::numbers::pi * 440 * index / rate));
        data.push_back(static_cast<char>(value & 0xff));
        data.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    const auto little = [](uint32_t value, int bytes) {
        std::string out;
        for (int index = 0; index < bytes; ++index) out.push_back(static_cast<char>((value >> (8 * index)) & 0xff));
        return out;
    };
    std::ofstream out(path, std::ios::binary);
    out << "RIFF" << little(36 + static_cast<uint32_t>(data.size()), 4) << "WAVE";
    out << "fmt " << little(16, 4) << little(1, 2) << little(1, 2) << little(rate, 4) << little(rate * 2, 4) << little(2, 2)
        << little(16, 2);
    out << "data" << little(static_cast<uint32_t>(data.size()), 4) << data;
    return path;
}

// The probes as the built program runs them, on this test's simulated Mac
// with screen recording allowed. The capture's audio guard is a real child,
// so these run on real time.
class ProbeModeTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        platform::Clock::setCurrent(nullptr);
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = true; });
    }

    static QStringList list(const std::vector<std::string>& arguments) {
        QStringList out;
        for (const auto& argument : arguments) out << QString::fromStdString(argument);
        return out;
    }
    // Output A (unmuted) is the default output, B (muted) the default system output.
    void addOutputs() {
        simulatedMac().transact([this](sim::SimState& state) {
            a_ = state.audio.add({0, "DeviceA", "A", 0});
            b_ = state.audio.add({0, "DeviceB", "B", 1});
            state.audio.setDefaults(a_, b_);
        });
    }
    uint32_t muteOf(uint32_t device) const { return simulatedMac().read().audio.device(device)->mute; }
    // Where the simulated Mac's player lists what it plays; it appears with
    // the first playback.
    std::filesystem::path playbacks() const { return simulatedMac().directory() / "playbacks"; }

    uint32_t a_ = 0;
    uint32_t b_ = 0;
};

TEST_F(ProbeModeTest, TheRemoteAudioProbeHearsThePlayedFileWhileEveryOutputIsMuted) {
    addOutputs();
    const auto tone = writeTone(home() / "tone.wav", 3, 0.5);
    const ProgramRun run = runProgram(list({"--probe-remote-audio", tone.string()}));

    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    std::smatch found;
    ASSERT_TRUE(std::regex_match(run.out, found,
                                 std::regex("\\{\"localOutputMuted\":true,\"audioPackets\":([0-9]+),\"peakRMS\":([0-9.e-]+),"
                                            "\"originalOutputRestored\":true,\"displayAdapted\":false\\}\n")))
        << run.out;
    EXPECT_GE(std::stoll(found[1]), 1);
    // A sine of half scale has a level of about 0.35; the capture alone hears nothing.
    EXPECT_GT(std::stod(found[2]), 0.1);
    EXPECT_EQ(muteOf(a_), 0u);
    EXPECT_EQ(muteOf(b_), 1u);
    ASSERT_TRUE(std::filesystem::exists(playbacks())) << "the player played";
    EXPECT_TRUE(std::filesystem::is_empty(playbacks())) << "the player ended with the probe";
}

TEST_F(ProbeModeTest, ASilentFileFailsTheRemoteAudioProbe) {
    addOutputs();
    const auto silence = writeTone(home() / "silence.wav", 3, 0);
    const ProgramRun run = runProgram(list({"--probe-remote-audio", silence.string()}));

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex("\\{\"localOutputMuted\":true,\"audioPackets\":[1-9][0-9]*,\"peakRMS\":0,"
                                                     "\"originalOutputRestored\":true,\"displayAdapted\":false\\}\n")))
        << run.out;
}

TEST_F(ProbeModeTest, OutputsThatCannotBeReadAfterTheStartRefusePlaybackAndStopTheCapture) {
    addOutputs();
    // Once the stream runs, the outputs can no longer be read: the mute
    // confirmation finds no output at all. The audio guard's child reads them
    // too, on its own schedule, so every read fails from then on, whichever
    // process reads first (a single failure could go to the guard, and the
    // probe would then read outputs that are still muted).
    const json unreadable = json::array({{{"command", "addFault"}, {"operation", "audioSystemDevice"}, {"count", 1000}}});
    simulatedMac().transact([&](sim::SimState& state) {
        SimScenario::addFault(state, "screenCaptureStreamStart", sim::FaultEffect::mutate, unreadable);
    });
    const auto tone = writeTone(home() / "tone.wav", 3, 0.5);
    const ProgramRun run = runProgram(list({"--probe-remote-audio", tone.string()}));

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "Audio probe refused playback before mute confirmation.\n");
    EXPECT_EQ(muteOf(a_), 0u) << "the output was given back";
    EXPECT_EQ(muteOf(b_), 1u);
    EXPECT_FALSE(std::filesystem::exists(playbacks())) << "no player was started";
}

TEST_F(ProbeModeTest, TheAdaptationProbeMirrorsEveryShapeAndGivesTheDisplayBack) {
    const sim::Display before = *simulatedMac().read().display(1);
    const ProgramRun run = runProgram({"--probe-adapt"});

    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out,
              "{\"retinaAdapted\":true,\"retinaMirror\":true,\"retinaLogicalWidth\":780,\"retinaLogicalHeight\":1080,"
              "\"retinaPixelWidth\":1560,\"retinaPixelHeight\":2160}\n"
              "{\"phoneAdapted\":true,\"phoneScale\":2,\"phoneLogicalWidth\":392,\"phoneLogicalHeight\":804,"
              "\"phonePixelWidth\":784,\"phonePixelHeight\":1608}\n"
              "{\"created\":true,\"sameDesktopMirror\":true,\"landscapeWidth\":1280,\"landscapeHeight\":960,"
              "\"portraitMirror\":true,\"portraitWidth\":780,\"portraitHeight\":1560,\"retinaCorrect\":true,"
              "\"restored\":true}\n");
    const sim::Display after = *simulatedMac().read().display(1);
    EXPECT_EQ(after.mirrorOf.value_or(0), 0u);
    EXPECT_EQ(after.mode, before.mode);
}

TEST_F(ProbeModeTest, ARetinaPortraitThatSettlesOnlyAtScaleOneIsNotAdapted) {
    // The private display never takes the Retina portrait's scale-2 mode in
    // its ten settles; the shape then settles at scale 1, which the probe
    // must not count as a Retina adaptation.
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "configureDisplayMode", sim::FaultEffect::fail, nullptr, 0, 10);
    });
    const ProgramRun run = runProgram({"--probe-adapt"});

    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(
        run.out.starts_with("{\"retinaAdapted\":false,\"retinaMirror\":true,\"retinaLogicalWidth\":1560,"
                            "\"retinaLogicalHeight\":2160,\"retinaPixelWidth\":1560,\"retinaPixelHeight\":2160}\n"))
        << run.out;
    EXPECT_NE(run.out.find("{\"phoneAdapted\":true,"), std::string::npos) << "the later shapes still adapt: " << run.out;
    EXPECT_NE(run.out.find("\"retinaCorrect\":false,\"restored\":true}"), std::string::npos) << run.out;
    EXPECT_FALSE(simulatedMac().read().hasFault("configureDisplayMode")) << "every settle at scale 2 was tried";
}

TEST_F(ProbeModeTest, TheVirtualDisplayProbeNeedsTheCaptureFrameworkToListTheDisplay) {
    const std::regex listed("\\{\"created\":true,\"displayId\":[1-9][0-9]*,\"captureWidth\":1280,\"captureHeight\":720\\}\n");
    const ProgramRun run = runProgram({"--probe-virtual"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, listed)) << run.out;

    simulatedMac().transact([](sim::SimState& state) { state.permissions.screenRecording = false; });
    const ProgramRun unlisted = runProgram({"--probe-virtual"});
    EXPECT_EQ(unlisted.exitCode, 1);
    EXPECT_TRUE(std::regex_match(
        unlisted.out, std::regex("\\{\"created\":true,\"displayId\":[1-9][0-9]*,\"captureWidth\":0,\"captureHeight\":0\\}\n")))
        << unlisted.out;
    EXPECT_EQ(simulatedMac().read().displays.size(), 1u) << "the probe closed its display";
}

TEST_F(ProbeModeTest, TheLayoutStateProbeListsTheMainDisplaysVisibleWindows) {
    const auto [space, editor, window] = simulatedMac().transact([](sim::SimState& state) {
        state.permissions.accessibility = true;
        state.windows.clear();
        const uint64_t current = state.display(1)->currentSpace;
        const int32_t pid = SimScenario::addApp(state, "Editor");
        return std::tuple{current, pid, SimScenario::addWindow(state, pid, {current}, {100, 80, 800, 600})};
    });
    const auto id = std::to_string(editor) + "-" + std::to_string(window);
    const ProgramRun run = runProgram({"--probe-layout-state"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const json state = json::parse(run.out);
    EXPECT_EQ(state.at("space"), space);
    EXPECT_EQ(state.at("display"), 1);
    EXPECT_EQ(state.at("bounds"), json::array({0, 0, 1512, 982}));
    EXPECT_EQ(state.at("windows"),
              json::array({{{"id", id}, {"fullscreen", false}, {"frame", json::array({100, 80, 800, 600})}}}));

    // Without Accessibility trust no window is seen.
    simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = false; });
    EXPECT_EQ(json::parse(runProgram({"--probe-layout-state"}).out).at("windows"), json::array());
}

}  // namespace
}  // namespace vantoro::testing
