#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "native/App/repair/RecordFile.h"
#include "native/App/repair/SelfRepair.h"
#include "platform/process/ProcessTable.h"
#include "tests/app/repair/RepairFixture.h"
#include "tests/support/FileBytes.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

constexpr const char* kRunA = "0B2C4E6A-1D3F-4A5B-8C7D-9E0F1A2B3C4D";
constexpr const char* kRunB = "1C3D5F7B-2E40-4B6C-9D8E-0F1A2B3C4D5E";

class SelfRepairRecordsTest : public RepairFixture {
protected:
    static SelfRepair::HeldRuns runs(Paths held) {
        return [held] { return held; };
    }
    static SelfRepair::HeldRuns unreadableRuns() {
        return []() -> Paths { throw std::runtime_error("a journal cannot be read safely"); };
    }
    fs::path capCut(const std::string& name) {
        const auto entry = support() / SelfRepair::capCutName / name;
        privateDirectory(entry);
        return entry;
    }
    static std::chrono::system_clock::time_point december11() {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'796'994'342));  // 2026-12-11T13:05:42Z
    }
};

TEST_F(SelfRepairRecordsTest, TheScanFindsHeldRunsStuckSessionsAndPendingCapCutEntriesInThatOrder) {
    const auto runA = heldRun(kRunA);
    const auto runB = heldRun(kRunB);
    write(runA.parent_path() / ".effect-lock", "");
    const auto session = stuckSession(kStuckSession, 60, "BuiltInSpeakerDevice", 0);
    const auto refresh = capCut("3E5F7A9B-4A62-4D8E-BF0A-2B3C4D5E6F70");
    write(refresh.parent_path() / ".lock", "");

    EXPECT_EQ(SelfRepair::heldRecords(support(), runs({runB}), [] { return true; }), (Paths{runB, session, refresh}));
    // Runs that cannot be judged all hold, the hidden lock never.
    auto all = SelfRepair::heldRecords(support(), unreadableRuns(), [] { return false; });
    std::sort(all.begin(), all.end() - 1);
    EXPECT_EQ(all, (Paths{runA, runB, session}));
    // The real readers: no journal reads these runs, and the refresh directory is no settled refresh.
    EXPECT_EQ(SelfRepair::heldRecords(support()).size(), 4u);

    fs::remove_all(support() / SelfRepair::runRootName);
    EXPECT_EQ(SelfRepair::heldRecords(support(), unreadableRuns(), [] { return false; }), (Paths{session}))
        << "without a run root, sessions are still found and the runs are not asked";
}

TEST_F(SelfRepairRecordsTest, ASessionIsStuckUnlessCompletedOrItsGuardStillRuns) {
    const auto self = static_cast<int32_t>(::getpid());
    const uint64_t birth = platform::ProcessTable::current().info(self)->birth;
    struct Case {
        const char* name;
        std::string guard;
        bool completed;
        bool stuck;
    };
    const Case cases[] = {
        {"4F6A8B0C-5B73-4E9F-8A1B-3C4D5E6F7081", "{\"pid\":" + std::to_string(self) + ",\"birth\":" + std::to_string(birth) + "}",
         false, false},
        {"5A7B9C1D-6C84-4FA0-9B2C-4D5E6F708192", "{\"pid\":" + std::to_string(self) + ",\"birth\":12345}", false, true},
        {"6B8CAD2E-7D95-40B1-AC3D-5E6F708192A3", "{\"pid\":" + std::to_string(self) + "}", false, true},
        {"7C9DBE3F-8EA6-41C2-BD4E-6F708192A3B4", "[1,2]", false, true},
        // A completion that acknowledges no journal settles nothing, and a missing guard cannot be told.
        {"8DAECF40-9FB7-42D3-8E5F-708192A3B4C5", "", true, true},
        // No process has a pid beyond 32 bits: the number is never converted, and the session is stuck.
        {"9EBFD051-A0C8-43E4-9F60-8192A3B4C5D6", "{\"pid\":1e10,\"birth\":" + std::to_string(birth) + "}", false, true},
        {"not-a-session", "", false, false},
    };
    Paths expected;
    for (const auto& c : cases) {
        const auto session = support() / SelfRepair::audioGuardName / c.name;
        privateDirectory(session);
        if (!c.guard.empty()) write(session / "guard.json", c.guard);
        if (c.completed) write(session / "completion.json", "{}");
        if (c.stuck) expected.push_back(session);
    }
    auto stuck = SelfRepair::stuckAudioSessions(support());
    std::sort(stuck.begin(), stuck.end());
    EXPECT_EQ(stuck, expected);
    // The liveness test decides for every readable guard; the three unreadable
    // ones and the one whose pid no process can have stay stuck.
    EXPECT_EQ(SelfRepair::stuckAudioSessions(support(), [](int32_t, uint64_t) { return true; }).size(), 4u);
}

TEST_F(SelfRepairRecordsTest, ARecordIsReadIntoWhatItHoldsWithinItsLimit) {
    const auto file = home() / "record.json";
    const std::string record(100, 'r');
    write(file, record);
    const auto bytes = SelfRepair::readRecordFile(file, 64 * 1024 * 1024);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, record);
    EXPECT_LT(bytes->capacity(), 1024u * 1024) << "the limit bounds the read; it is not what is allocated";
    EXPECT_EQ(SelfRepair::readRecordFile(file, 100), record);
    EXPECT_FALSE(SelfRepair::readRecordFile(file, 99));
    const std::string large(40'000, 'l');
    write(file, large);
    EXPECT_EQ(SelfRepair::readRecordFile(file, 40'000), large) << "a record longer than one read comes whole";
}

TEST_F(SelfRepairRecordsTest, OneArchiveHoldsEveryRecordWholeUnderItsSource) {
    const auto runA = heldRun(kRunA);
    const auto runB = heldRun(kRunB);
    const auto session = stuckSession(kStuckSession, 60, "BuiltInSpeakerDevice", 0);
    const std::string intents = fileBytes(runA / "intents.json");

    const auto archive = SelfRepair::archive({runA, runB, session}, support(), december11());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->parent_path(), support() / SelfRepair::archiveName);
    EXPECT_TRUE(std::regex_match(archive->filename().string(), std::regex("2026-12-11T13-05-42Z-[0-9A-F]{8}")))
        << archive->filename();
    EXPECT_EQ(fileBytes(*archive / SelfRepair::runRootName / kRunA / "intents.json"), intents);
    EXPECT_TRUE(fs::is_directory(*archive / SelfRepair::runRootName / kRunB));
    EXPECT_TRUE(fs::exists(*archive / SelfRepair::audioGuardName / kStuckSession / "000.json"));
    EXPECT_FALSE(fs::exists(runA));
    EXPECT_FALSE(fs::exists(session));
    for (const auto& made : {archive->parent_path(), *archive, *archive / SelfRepair::runRootName}) {
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
    }
    EXPECT_FALSE(SelfRepair::archive({}, support(), december11()));
}

TEST_F(SelfRepairRecordsTest, AFailedMoveKeepsWhatMovedAndLeavesTheRestInPlace) {
    const auto runA = heldRun(kRunA);
    const auto gone = support() / SelfRepair::runRootName / kRunB;
    const auto session = stuckSession(kStuckSession, 60, "BuiltInSpeakerDevice", 0);
    EXPECT_THROW(SelfRepair::archive({runA, gone, session}, support(), december11()), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(runA));
    EXPECT_TRUE(fs::exists(session));
    ASSERT_EQ(std::distance(fs::directory_iterator(support() / SelfRepair::archiveName), fs::directory_iterator()), 1);

    // An archive that cannot be made moves nothing.
    fs::remove_all(support() / SelfRepair::archiveName);
    write(support() / SelfRepair::archiveName, "not a directory");
    EXPECT_THROW(SelfRepair::archive({session}, support(), december11()), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(session / "guard.json"));
}

}  // namespace
}  // namespace vantoro::testing
