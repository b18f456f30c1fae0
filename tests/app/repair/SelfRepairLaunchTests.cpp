#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "native/App/audio/AudioMuteJournal.h"
#include "native/App/audio/AudioMuteJournalFiles.h"
#include "native/App/audio/LocalAudioGuard.h"
#include "native/App/repair/SelfRepair.h"
#include "platform/files/UserDefaults.h"
#include "platform/process/ProcessTable.h"
#include "tests/app/repair/RepairFixture.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using SelfRepair::OriginalDisplay;

constexpr const char* kOlderRun = "1C3D5F7B-2E40-4B6C-9D8E-0F1A2B3C4D5E";
constexpr const char* kDisplayUUID = "4F6C1E9A-2B3D-4C5E-8F70-91A2B3C4D5E6";
const platform::DisplayMode kNative{1512, 982, 3024, 1964, 1};
const platform::DisplayMode kSmaller{1352, 878, 2704, 1756, 2};

class SelfRepairLaunchTest : public RepairFixture {
protected:
    void SetUp() override {
        RepairFixture::SetUp();
        defaults().setDouble(SelfRepair::relaunchKey, 1.7e9);
    }
    static platform::UserDefaults defaults() { return platform::UserDefaults::standard(); }

    // Display 1 shows the smaller mode while it mirrors display 2, as a crash during an adaptation leaves it.
    void mirrorDisplayOne(const platform::DisplayMode& mode) {
        simulatedMac().transact([&](sim::SimState& state) {
            sim::Display external;
            external.uuid = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";
            external.mode = {1920, 1080, 1920, 1080, 1};
            const uint32_t id = state.addDisplay(external);
            auto& builtIn = state.displays[0];
            builtIn.mode = mode;
            builtIn.mirrorOf = id;
        });
    }
    // Speaker A is muted now; the stuck guard recorded it unmuted.
    uint32_t mutedSpeaker() {
        return simulatedMac().transact([](sim::SimState& state) {
            state.audio.devices[0].mute = 1;
            return state.audio.devices[0].id;
        });
    }
    sim::SimState machine() {
        return simulatedMac().transact([](sim::SimState& state) { return state; });
    }
    // The session of a guard that muted and gave back the outputs, then ended
    // cleanly with its completion written; empty unless it is the only one.
    fs::path finishedGuardSession() {
        LocalAudioGuard earlier;
        runTask(earlier.begin());
        earlier.retire();
        runTask(earlier.awaitRestoration());
        earlier.requireRestored();
        std::vector<fs::path> sessions;
        for (const auto& entry : fs::directory_iterator(AudioMuteJournalFiles::root())) {
            if (entry.path().filename() != ".lock") sessions.push_back(entry.path());
        }
        return sessions.size() == 1 ? sessions[0] : fs::path();
    }
    fs::path onlyArchive() {
        std::vector<fs::path> archives;
        for (const auto& entry : fs::directory_iterator(support() / SelfRepair::archiveName)) archives.push_back(entry.path());
        return archives.size() == 1 ? archives[0] : fs::path();
    }
};

TEST_F(SelfRepairLaunchTest, TheLaunchRestoresTheModeAndTheMuteThenArchivesBothRecords) {
    mirrorDisplayOne(kSmaller);
    const uint32_t speaker = mutedSpeaker();
    heldRun(kHeldRun);
    stuckSession(kStuckSession, speaker, "BuiltInSpeakerDevice", 0);

    EXPECT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{2, true}));
    const auto mac = machine();
    EXPECT_EQ(mac.display(1)->mode, kNative);
    EXPECT_FALSE(mac.display(1)->mirrorOf);
    EXPECT_TRUE(mac.displayReverts.empty()) << "configured permanently, not for this process's life";
    EXPECT_EQ(mac.audio.device(speaker)->mute, 0u);
    const auto archive = onlyArchive();
    EXPECT_TRUE(fs::exists(archive / SelfRepair::runRootName / kHeldRun / "intents.json"));
    EXPECT_TRUE(fs::exists(archive / SelfRepair::audioGuardName / kStuckSession / "000.json"));
    EXPECT_FALSE(defaults().doubleForKey(SelfRepair::relaunchKey));
}

TEST_F(SelfRepairLaunchTest, AnotherInstanceKeepsEverythingAsItWas) {
    mirrorDisplayOne(kSmaller);
    heldRun(kHeldRun);
    simulatedMac().transact([](sim::SimState& state) {
        sim::RunningApp other;
        other.bundleIdentifier = "com.vantoro.mac";
        other.name = "Vantoro";
        state.addApp(other);
    });
    EXPECT_TRUE(std::holds_alternative<SelfRepair::AnotherInstance>(SelfRepair::repairAtLaunch()));
    EXPECT_TRUE(fs::exists(support() / SelfRepair::runRootName / kHeldRun));
    EXPECT_FALSE(fs::exists(support() / SelfRepair::archiveName));
    EXPECT_EQ(machine().display(1)->mode, kSmaller);
    EXPECT_EQ(defaults().doubleForKey(SelfRepair::relaunchKey), 1.7e9);
}

TEST_F(SelfRepairLaunchTest, NothingHeldOnlyRemovesTheRelaunchKey) {
    EXPECT_TRUE(std::holds_alternative<SelfRepair::NothingHeld>(SelfRepair::repairAtLaunch()));
    EXPECT_FALSE(defaults().doubleForKey(SelfRepair::relaunchKey));
    EXPECT_FALSE(fs::exists(support() / SelfRepair::archiveName));
}

TEST_F(SelfRepairLaunchTest, AModeTheDisplayLacksCostsTenTriesAndTheRecordsAreStillArchived) {
    heldRun(kHeldRun, {{"width", 1000}, {"height", 700}, {"pixelWidth", 2000}, {"pixelHeight", 1400}});
    const double before = clock().uptimeSeconds();
    EXPECT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{1, false}));
    EXPECT_NEAR(clock().uptimeSeconds() - before, 3.0, 0.01);
    // Without any display record nothing is tried and nothing waits.
    stuckSession(kStuckSession, 60, "BuiltInSpeakerDevice", 0);
    const double second = clock().uptimeSeconds();
    EXPECT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{1, false}));
    EXPECT_EQ(clock().uptimeSeconds(), second);
}

TEST_F(SelfRepairLaunchTest, AFailedArchiveReportsNoneArchivedAndLeavesTheRecords) {
    heldRun(kHeldRun);
    write(support() / SelfRepair::archiveName, "a file where the archive belongs");
    EXPECT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{0, true}));
    EXPECT_TRUE(fs::exists(support() / SelfRepair::runRootName / kHeldRun / "intents.json"));
}

TEST_F(SelfRepairLaunchTest, TheNewestRunWithADisplayRecordGivesTheMode) {
    const auto older = heldRun(kOlderRun, {{"width", 1352}, {"height", 878}, {"pixelWidth", 2704}, {"pixelHeight", 1756}});
    const auto newer = heldRun(kHeldRun);
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto broken =
        heldRun("3E5F7A9B-4A62-4D8E-BF0A-2B3C4D5E6F70", {{"width", 0}, {"height", 982}, {"pixelWidth", 1}, {"pixelHeight", 1}});
    write(newer / "intents.json",
          nlohmann::json{{"ownedDisplay",
                          {{"binding",
                            {{"physical", 1},
                             {"mode", {{"width", 1512}, {"height", 982}, {"pixelWidth", 3024}, {"pixelHeight", 1964}}},
                             {"recoveryIdentity", {{"physicalUUID", kDisplayUUID}}}}}}}}
              .dump());
    EXPECT_EQ(SelfRepair::originalDisplay({older, broken, newer}), (OriginalDisplay{1, kDisplayUUID, 1512, 982, 3024, 1964}));
    fs::last_write_time(newer, fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_EQ(SelfRepair::originalDisplay({older, broken, newer}), (OriginalDisplay{1, std::nullopt, 1352, 878, 2704, 1756}));
    EXPECT_FALSE(SelfRepair::originalDisplay({broken, support() / "absent"}));
}

// A number that does not fit its field makes the record unreadable: it is
// skipped like any malformed one, and an older record still gives the mode.
TEST_F(SelfRepairLaunchTest, ADisplayRecordWhoseNumbersDoNotFitTheirFieldsIsSkipped) {
    const auto older = heldRun(kOlderRun, {{"width", 1352}, {"height", 878}, {"pixelWidth", 2704}, {"pixelHeight", 1756}});
    fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto mode = [](nlohmann::json width) {
        return nlohmann::json{{"width", std::move(width)}, {"height", 982}, {"pixelWidth", 3024}, {"pixelHeight", 1964}};
    };
    struct Case {
        const char* name;
        nlohmann::json physical;
        nlohmann::json mode;
    };
    const Case cases[] = {
        {"physical beyond 32 bits", 1e10, mode(1512)}, {"negative physical", -1, mode(1512)},
        {"fractional physical", 1.5, mode(1512)},      {"width beyond 64 bits", 1, mode(1e300)},
        {"fractional width", 1, mode(1512.5)},
    };
    const auto newer = heldRun(kHeldRun);
    for (const auto& c : cases) {
        write(newer / "intents.json",
              nlohmann::json{{"ownedDisplay", {{"binding", {{"physical", c.physical}, {"mode", c.mode}}}}}}.dump());
        EXPECT_EQ(SelfRepair::originalDisplay({newer, older}), (OriginalDisplay{1, std::nullopt, 1352, 878, 2704, 1756}))
            << c.name;
    }
}

TEST_F(SelfRepairLaunchTest, TheDisplayIsFoundByUUIDThenByIdAndLeftAloneWhenAlreadyRight) {
    // Already in the mode and mirroring nothing: no configuration is even begun.
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "beginDisplayConfiguration", sim::FaultEffect::fail, nullptr, 0, 100);
    });
    EXPECT_TRUE(SelfRepair::restoreDisplay({1, kDisplayUUID, 1512, 982, 3024, 1964}));
    EXPECT_TRUE(SelfRepair::restoreDisplay({1, "00000000-0000-4000-8000-000000000000", 1512, 982, 3024, 1964}))
        << "a UUID no longer online falls back to the id";
    EXPECT_FALSE(SelfRepair::restoreDisplay({9, std::nullopt, 1512, 982, 3024, 1964}));
    EXPECT_FALSE(SelfRepair::restoreDisplay({1, std::nullopt, 1352, 878, 2704, 1756})) << "the configuration is refused";
    simulatedMac().transact([](sim::SimState& state) { state.faults.clear(); });
    // The recorded mode while still mirroring: one configuration ends the mirror and sets the mode.
    mirrorDisplayOne(kNative);
    EXPECT_TRUE(SelfRepair::restoreDisplay({1, std::nullopt, 1512, 982, 3024, 1964}));
    EXPECT_FALSE(machine().display(1)->mirrorOf);
    // A duplicate low-resolution mode is found too.
    EXPECT_TRUE(SelfRepair::restoreDisplay({1, std::nullopt, 1512, 982, 1512, 982}));
    EXPECT_EQ(machine().display(1)->mode.modeID, 5);
}

TEST_F(SelfRepairLaunchTest, MutePairsComeFromTheNewestSnapshotAndTheDefaultWithTheUidIsWritten) {
    const auto session = stuckSession(kStuckSession, 60, "BuiltInSpeakerDevice", 0);
    write(session / "001.json",
          R"({"records":[{"target":{"id":61,"uid":"Headphones"},"original":1},{"target":{"id":62,"uid":"X"},"original":2},)"
          R"({"target":{"id":63},"original":0},{"target":{"id":64,"uid":"USB"},"original":0}]})");
    write(session / "0010.json", R"({"records":[{"target":{"id":1,"uid":"Z"},"original":1}]})");
    EXPECT_EQ(SelfRepair::originalMutes({session}),
              (std::vector<SelfRepair::OriginalMute>{{{61, "Headphones"}, 1}, {{64, "USB"}, 0}}));
    write(session / "002.json", R"({"records":[{"target":{"id":1,"uid":"Z"},"original":1}, 3]})");
    EXPECT_TRUE(SelfRepair::originalMutes({session}).empty()) << "a record that is no object spoils the snapshot";

    // The speaker now has another id; the one that id names now is someone else's.
    const auto moved = simulatedMac().transact([](sim::SimState& state) {
        const uint32_t old = state.audio.devices[0].id;
        state.audio.remove(old);
        const uint32_t other = state.audio.add({0, "SomeoneElse", "Other", 1});
        const uint32_t speaker = state.audio.add({0, "BuiltInSpeakerDevice", "MacBook Pro Speakers", 1});
        state.audio.setDefaults(speaker, speaker);
        return std::pair(other, speaker);
    });
    fs::remove_all(session);
    stuckSession(kStuckSession, moved.first, "BuiltInSpeakerDevice", 0);
    ASSERT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{1, false}));
    const auto mac = machine();
    EXPECT_EQ(mac.audio.device(moved.second)->mute, 0u);
    EXPECT_EQ(mac.audio.device(moved.first)->mute, 1u);
}

TEST_F(SelfRepairLaunchTest, AMuteRecordWhoseIdDoesNotFitIsSkippedAndTheOthersKept) {
    const auto session = stuckSession(kStuckSession, 60, "BuiltInSpeakerDevice", 0);
    write(session / "000.json",
          R"({"records":[{"target":{"id":-1e10,"uid":"A"},"original":0},{"target":{"id":61,"uid":"Headphones"},"original":1},)"
          R"({"target":{"id":1e10,"uid":"B"},"original":0},{"target":{"id":2.5,"uid":"C"},"original":0},)"
          R"({"target":{"id":-1,"uid":"D"},"original":0},{"target":{"id":64,"uid":"USB"},"original":0}]})");
    EXPECT_EQ(SelfRepair::originalMutes({session}),
              (std::vector<SelfRepair::OriginalMute>{{{61, "Headphones"}, 1}, {{64, "USB"}, 0}}));
}

// An earlier build killed while writing a completion left it empty. Its
// guard had ended cleanly and given the outputs back, and the owner has
// muted the speaker since: the launch archives the session without writing
// the old snapshot's value, and the next guard starts.
TEST_F(SelfRepairLaunchTest, AnEmptyCompletionIsArchivedWithoutAMuteAndTheNextGuardStarts) {
    const uint32_t speaker = machine().audio.devices[0].id;
    const fs::path session = finishedGuardSession();
    ASSERT_FALSE(session.empty());
    EXPECT_TRUE(SelfRepair::stuckAudioSessions(support()).empty()) << "a valid completion settles its session";

    fs::remove(session / "completion.json");
    write(session / "completion.json", "");
    ::chmod((session / "completion.json").c_str(), 0600);
    EXPECT_ANY_THROW(AudioMuteJournal::requireNoPending(std::nullopt)) << "every guard start is refused";
    mutedSpeaker();

    EXPECT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{1, false}));
    EXPECT_EQ(machine().audio.device(speaker)->mute, 1u) << "the owner's mute is kept";
    EXPECT_FALSE(fs::exists(session));
    EXPECT_TRUE(fs::exists(onlyArchive() / SelfRepair::audioGuardName / session.filename() / "completion.json"));

    LocalAudioGuard next;
    runTask(next.begin());
    next.retire();
    runTask(next.awaitRestoration());
    next.requireRestored();
    EXPECT_EQ(machine().audio.device(speaker)->mute, 1u);
}

// A guard that closed its episode cleanly gave the outputs back, though the
// completion was never written: the launch archives the session without
// writing its snapshot's value over the mute the owner has set since.
TEST_F(SelfRepairLaunchTest, AClosedSessionWithoutACompletionIsArchivedWithoutAMute) {
    const uint32_t speaker = machine().audio.devices[0].id;
    const fs::path session = finishedGuardSession();
    ASSERT_FALSE(session.empty());
    fs::remove(session / "completion.json");
    ASSERT_NO_THROW(AudioMuteJournal::validate(session, std::nullopt, std::nullopt, AudioMuteJournal::EpisodeState::closed));
    ASSERT_EQ(SelfRepair::stuckAudioSessions(support()), std::vector<fs::path>{session});
    const auto terminal = nlohmann::json::parse(std::ifstream(session / "terminal.json"));
    const auto newest = nlohmann::json::parse(std::ifstream(session / terminal.at("lastFile").get<std::string>()));
    ASSERT_EQ(newest.at("records").at(0).at("target").at("id"), speaker);
    ASSERT_EQ(newest.at("records").at(0).at("original"), 0) << "the snapshot would unmute the speaker";
    mutedSpeaker();

    EXPECT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{1, false}));
    EXPECT_EQ(machine().audio.device(speaker)->mute, 1u) << "the owner's mute is kept";
    EXPECT_FALSE(fs::exists(session));
    EXPECT_TRUE(fs::exists(onlyArchive() / SelfRepair::audioGuardName / session.filename() / "terminal.json"));
}

// What the self-repair finds in a record's place instead of the file.
enum class Impostor { fifo, link };

// Puts `kind` at `file`: a FIFO no one writes, or a link to `target` (a valid record).
void putImpostor(Impostor kind, const fs::path& file, const fs::path& target) {
    fs::remove(file);
    if (kind == Impostor::fifo) {
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
        fs::create_symlink(target, file);
    }
}

// Runs `body` here while a watchdog waits for it. A reader stuck on one of
// `fifos` is freed after a minute (the watchdog opens each for writing, so the
// reader sees its end) and the wait is reported; the limit only ends a hang.
template <typename Body>
void withoutWaitingOn(const std::vector<fs::path>& fifos, Body body) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::atomic<bool> freed = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (done.wait_for(lock, std::chrono::minutes(1), [&] { return finished; })) return;
        freed = true;
        for (const auto& fifo : fifos) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    });
    body();
    {
        const std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
    EXPECT_FALSE(freed) << "the self-repair waited on a FIFO in a record's place";
}

// The guard of a held session, a held run's journal and a session's snapshot
// replaced by a FIFO or by a link to a valid record: the scan and the launch
// repair neither wait nor read through the link, and take each as unreadable.
TEST_F(SelfRepairLaunchTest, AFifoOrALinkInARecordsPlaceIsUnreadableAndNeverWaitedOn) {
    const auto self = static_cast<int32_t>(::getpid());
    const uint64_t birth = platform::ProcessTable::current().info(self)->birth;
    const fs::path valid = support() / "valid-records";
    write(valid / "guard.json", "{\"pid\":" + std::to_string(self) + ",\"birth\":" + std::to_string(birth) + "}");
    write(
        valid / "intents.json",
        R"({"ownedDisplay":{"binding":{"physical":1,"mode":{"width":1352,"height":878,"pixelWidth":2704,"pixelHeight":1756}}}})");
    write(valid / "000.json", R"({"records":[{"target":{"id":60,"uid":"BuiltInSpeakerDevice"},"original":0}]})");
    for (const auto kind : {Impostor::fifo, Impostor::link}) {
        SCOPED_TRACE(kind == Impostor::fifo ? "FIFO" : "link");
        fs::remove_all(support() / SelfRepair::runRootName);
        fs::remove_all(support() / SelfRepair::audioGuardName);
        fs::remove_all(support() / SelfRepair::archiveName);
        const auto run = heldRun(kHeldRun);
        const auto session = stuckSession(kStuckSession, 60, "BuiltInSpeakerDevice", 0);
        const std::vector<fs::path> records{run / "intents.json", session / "guard.json", session / "000.json"};
        for (const auto& record : records) putImpostor(kind, record, valid / record.filename());
        const std::vector<fs::path> fifos = kind == Impostor::fifo ? records : std::vector<fs::path>{};

        withoutWaitingOn(fifos, [&] {
            // A guard that cannot be read is stuck, though the linked one runs.
            EXPECT_EQ(SelfRepair::stuckAudioSessions(support()), std::vector<fs::path>{session});
            EXPECT_FALSE(SelfRepair::originalDisplay({run}));
            EXPECT_TRUE(SelfRepair::originalMutes({session}).empty());
        });
        withoutWaitingOn(fifos, [&] { EXPECT_EQ(SelfRepair::runAtLaunch(), (SelfRepair::Result{2, false})); });
        EXPECT_EQ(machine().display(1)->mode, kNative) << "no mode was read through the link";
    }
}

}  // namespace
}  // namespace vantoro::testing
