#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/LocalAudioGuard.h"
#include "platform/files/BundleInfo.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimTool.h"
#include "tests/app/audio/JournalFailureOf.h"
#include "tests/support/VantoroTest.h"

namespace vantoro {
namespace {

namespace files = AudioMuteJournalFiles;
using Case = AudioMuteJournalFailure::Case;

// A real guard child of the built application on this test's simulated Mac,
// with device A (the default output) unmuted and device B (the default
// system output) muted. The guard's deadlines run on the virtual clock,
// which stands still while the guard waits for its child.
class LocalAudioGuardTest : public testing::VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        std::tie(a_, b_) = simulatedMac().transact([](sim::SimState& state) {
            const uint32_t a = state.audio.add({0, "DeviceA", "A", 0});
            const uint32_t b = state.audio.add({0, "DeviceB", "B", 1});
            state.audio.setDefaults(a, b);
            return std::pair(a, b);
        });
        guard_ = std::make_unique<LocalAudioGuard>();
        guard_->setHandlers([this] { ended_ = "failure"; }, [this] { ended_ = "released"; });
    }
    void TearDown() override {
        guard_.reset();
        VantoroTest::TearDown();
    }

    uint32_t muteOf(uint32_t device) const { return simulatedMac().read().audio.device(device)->mute; }

    // Runs the main queue until `done` or the time is up.
    static bool waitUntil(const std::function<bool()>& done, double seconds = 6) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    std::vector<std::filesystem::path> episodes() const {
        std::vector<std::filesystem::path> found;
        for (const auto& name : files::names(files::root(), 4097)) {
            if (name != ".lock") found.push_back(files::root() / name);
        }
        return found;
    }

    static std::vector<std::string> events(const std::filesystem::path& episode) {
        std::vector<std::string> found;
        for (const auto& name : files::names(episode, 132)) {
            if (name.size() == 8 && std::isdigit(static_cast<unsigned char>(name[0]))) {
                found.push_back(nlohmann::json::parse(files::read(episode / name, 65'536))["event"]);
            }
        }
        return found;
    }

    static AudioMuteIdentity guardOf(const std::filesystem::path& episode) {
        return AudioMuteIdentity::fromJson(nlohmann::json::parse(files::read(episode / "guard.json", 4096)));
    }

    uint32_t a_ = 0;
    uint32_t b_ = 0;
    std::unique_ptr<LocalAudioGuard> guard_;
    std::string ended_;
};

TEST_F(LocalAudioGuardTest, AnOwnersUnmuteEndsTheSessionAndIsKept) {
    testing::runTask(guard_->begin());
    EXPECT_EQ(muteOf(a_), 1u);
    EXPECT_EQ(muteOf(b_), 1u);
    guard_->requireConnectionReady();
    ASSERT_EQ(episodes().size(), 1u);
    const auto episode = episodes()[0];
    EXPECT_EQ(events(episode), (std::vector<std::string>{"original-mute-observed", "mute-write-armed", "mute-write-confirmed",
                                                         "original-mute-observed", "already-muted-no-write"}));

    const auto unmute = testing::runSimTool({"set-mute", QString::number(a_), "0"});
    ASSERT_EQ(unmute.exitCode, 0) << unmute.err;
    ASSERT_TRUE(waitUntil([&] { return !ended_.empty(); }));
    EXPECT_EQ(ended_, "released") << "the guard restored cleanly and exited 0";
    EXPECT_EQ(muteOf(a_), 0u);
    EXPECT_EQ(muteOf(b_), 1u) << "muted before the session, never written";
    const auto written = events(episode);
    EXPECT_NE(std::ranges::find(written, "owner-mute-change-preserved"), written.end());
    EXPECT_EQ(written.back(), "responsibility-closed");

    EXPECT_EQ(testing::journalFailureOf([] { AudioMuteJournal::requireNoPending(std::nullopt); }), Case::held)
        << "closed but not yet acknowledged";
    guard_->requireRestored();
    EXPECT_TRUE(std::filesystem::exists(episode / "completion.json"));
    AudioMuteJournal::requireNoPending(std::nullopt);
}

TEST_F(LocalAudioGuardTest, RetiringTheGuardRestoresTheOriginalValues) {
    testing::runTask(guard_->begin());
    const auto first = guardOf(episodes()[0]);
    testing::runTask(guard_->begin());
    EXPECT_EQ(episodes().size(), 1u) << "a ready guard is re-proven, not replaced";

    guard_->retire();
    testing::runTask(guard_->awaitRestoration());
    EXPECT_EQ(muteOf(a_), 0u);
    EXPECT_EQ(muteOf(b_), 1u);
    EXPECT_EQ(events(episodes()[0]).back(), "responsibility-closed");
    AudioMuteJournal::requireNoPending(std::nullopt);
    EXPECT_EQ(ended_, "") << "a retired guard calls no handler";
    EXPECT_GT(first.pid, 1);
}

TEST_F(LocalAudioGuardTest, ADeviceThatIgnoresTheWriteLeavesTheEpisodeOpen) {
    simulatedMac().transact([&](sim::SimState& state) { state.audio.device(a_)->muteWrites = sim::MuteWrites::ignore; });
    EXPECT_EQ(testing::journalFailureOf([&] { testing::runTask(guard_->begin()); }), Case::held);
    EXPECT_EQ(testing::journalFailureOf([&] { testing::runTask(guard_->awaitRestoration()); }), Case::held);
    const auto episode = episodes()[0];
    EXPECT_FALSE(std::filesystem::exists(episode / "terminal.json"));
    const auto written = events(episode);
    EXPECT_NE(std::ranges::find(written, "mute-write-unconfirmed"), written.end());
    EXPECT_EQ(written.back(), "initial-mute-failed");
    EXPECT_EQ(testing::journalFailureOf([] { AudioMuteJournal::prepare(); }), Case::held) << "no new session while one is open";
}

TEST_F(LocalAudioGuardTest, AGuardKilledBySignalKeepsRestorationUnproven) {
    testing::runTask(guard_->begin());
    const auto identity = guardOf(episodes()[0]);
    ASSERT_EQ(::kill(identity.pid, SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !ended_.empty(); }));
    EXPECT_EQ(ended_, "failure");
    EXPECT_EQ(testing::journalFailureOf([&] { guard_->requireRestored(); }), Case::held);
    EXPECT_EQ(testing::journalFailureOf([&] { guard_->requireConnectionReady(); }), Case::held);
    EXPECT_EQ(muteOf(a_), 1u) << "left for the journal's repair";
}

TEST_F(LocalAudioGuardTest, AStopSignalMakesTheGuardRestoreAndExit) {
    for (const int stop : {SIGTERM, SIGINT}) {
        ended_.clear();
        testing::runTask(guard_->begin());
        EXPECT_EQ(muteOf(a_), 1u);
        auto found = episodes();
        const auto episode =
            *std::ranges::find_if(found, [](const auto& path) { return !std::filesystem::exists(path / "terminal.json"); });
        ASSERT_EQ(::kill(guardOf(episode).pid, stop), 0);
        ASSERT_TRUE(waitUntil([&] { return !ended_.empty(); }));
        EXPECT_EQ(ended_, "released") << stop;
        EXPECT_EQ(muteOf(a_), 0u);
        guard_->requireRestored();
    }
}

TEST_F(LocalAudioGuardTest, AParentPipeClosedBeforeTheFirstMuteClosesAnEmptyEpisode) {
    const auto session = AudioMuteJournal::prepare();
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VANTORO_AUDIO_GUARD_SESSION", QString::fromStdString(session.id));
    child.setProcessEnvironment(environment);
    child.start(QString::fromStdString(platform::BundleInfo::main()->executable().string()), {"--local-audio-guard"});
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(20'000));
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(child.readAllStandardOutput(), "") << "no readiness line";
    EXPECT_EQ(events(files::root() / session.id), (std::vector<std::string>{"parent-pipe-unavailable", "responsibility-closed"}));
    EXPECT_EQ(muteOf(a_), 0u);
}

TEST_F(LocalAudioGuardTest, TheChildRoleRefusesAnythingButItsPipes) {
    const auto session = AudioMuteJournal::prepare();
    const auto input = home() / "input";
    std::ofstream(input) << "data";
    const auto runChild = [&](bool withSession, bool inputFromFile) {
        QProcess child;
        auto environment = QProcessEnvironment::systemEnvironment();
        if (withSession) environment.insert("VANTORO_AUDIO_GUARD_SESSION", QString::fromStdString(session.id));
        child.setProcessEnvironment(environment);
        if (inputFromFile) child.setStandardInputFile(QString::fromStdString(input.string()));
        child.start(QString::fromStdString(platform::BundleInfo::main()->executable().string()), {"--local-audio-guard"});
        child.waitForFinished(20'000);
        return child.exitCode();
    };
    EXPECT_EQ(runChild(true, true), 2) << "standard input from a file";
    EXPECT_EQ(runChild(false, false), 2) << "no session";
    EXPECT_EQ(muteOf(a_), 0u);
    EXPECT_EQ(files::names(files::root() / session.id, 132), std::vector<std::string>{"session.json"});
}

TEST_F(LocalAudioGuardTest, TheAudioStateProbeCountsReadableAndMutedOutputs) {
    const auto run = testing::runProgram({"--probe-audio-state"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "{\"outputs\":2,\"mutedOutputs\":1}\n");
    simulatedMac().transact([](sim::SimState& state) {
        state.addFault({"audioSystemDevice", 0, 1, sim::FaultEffect::fail, nullptr});
    });
    EXPECT_EQ(testing::runProgram({"--probe-audio-state"}).out, "{\"outputs\":0,\"mutedOutputs\":0}\n");
}

}  // namespace
}  // namespace vantoro
