#include <sys/stat.h>

#include <gtest/gtest.h>

#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "tests/spaces/RunFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

constexpr const char* kForward = "0D6A1B60-AB20-4C8D-8E31-2A8C74B5D7E9";
constexpr const char* kReverse = "7A3C9E21-5B4D-4F6A-8C1E-9D2B7F3A5E60";

class RunStorageTest : public SpacesRootTest {};

TEST_F(RunStorageTest, ANewRunIsAnEmptyPrivateDirectoryNamedByAnUpperCaseUuid) {
    const auto run = NativeSpaceStorage::newRun();
    EXPECT_EQ(run.parent_path(), root());
    const std::string name = run.filename().string();
    ASSERT_TRUE(platform::Uuid::parse(name));
    EXPECT_EQ(platform::Uuid::parse(name)->string(), name);
    struct stat status {};
    ASSERT_EQ(::lstat(run.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(namesIn(run).empty());
    EXPECT_NE(NativeSpaceStorage::newRun(), run);
}

FrameIntent frameIntent(IntentPhase phase, bool restored) {
    FrameIntent frame{platform::Uuid::random(), window(41), 10, FrameBox{0, 0, 100, 100}, FrameBox{0, 0, 200, 200}};
    frame.phase = phase;
    if (phase == IntentPhase::confirmed) frame.applied = FrameBox{0, 0, 200, 200};
    frame.restored = restored;
    return frame;
}

Intent cancelledCreate() {
    Intent intent = preparedIntent(kForward, Command::create(1));
    intent.phase = IntentPhase::cancelled;
    return intent;
}

Intent reverseOf(const Intent& forward) {
    const Window moved = forward.command.window;
    Intent back = confirmedMove(kReverse, moved, forward.command.to, forward.command.from, *forward.after);
    back.reverseOf = forward.id;
    return back;
}

// Which run states the recovery listing counts as still owing recovery.
TEST_F(RunStorageTest, RecoverableRunsListRunsThatStillOweRecovery) {
    const Window moved = window(41);
    const Intent forward = confirmedMove(kForward, moved, 10, 11);
    Intent relinquished = forward;
    relinquished.relinquished = true;
    Intent confirmedCreate = preparedIntent(kForward, Command::create(1));
    confirmedCreate.phase = IntentPhase::confirmed;
    confirmedCreate.after = twoDisplays();
    confirmedCreate.after->spaces.insert(confirmedCreate.after->spaces.begin() + 3, Space{30, 1, true});
    auto withFrames = [](std::vector<FrameIntent> frames) {
        Ledger ledger = ledgerOf({});
        ledger.frames = std::move(frames);
        return ledger;
    };
    struct Case {
        const char* what;
        Ledger ledger;
        bool listed;
    };
    const Case cases[] = {
        {"only cancelled intents", ledgerOf({cancelledCreate()}), false},
        {"a prepared intent", ledgerOf({preparedIntent(kForward, Command::create(1))}), true},
        {"a confirmed forward move", ledgerOf({forward}), true},
        {"a confirmed move and its confirmed reverse", ledgerOf({forward, reverseOf(forward)}), false},
        {"a relinquished move", ledgerOf({relinquished}), false},
        {"a confirmed create", ledgerOf({confirmedCreate}), false},
        {"one unrestored active frame intent", withFrames({frameIntent(IntentPhase::confirmed, false)}), true},
        {"a restored frame intent", withFrames({frameIntent(IntentPhase::confirmed, true)}), false},
        {"an unarmed owned-display record", ownedDisplayLedger(), true},
    };
    for (const auto& c : cases) {
        const auto run = runWith(c.ledger);
        const std::string bytes = readAll(run / DurableJournal::kFileName);
        const auto listed = NativeSpaceStorage::recoverableRuns();
        EXPECT_EQ(listed, c.listed ? std::vector<std::filesystem::path>{run} : std::vector<std::filesystem::path>{}) << c.what;
        EXPECT_EQ(readAll(run / DurableJournal::kFileName), bytes) << c.what;
        std::filesystem::remove_all(run);
    }
}

TEST_F(RunStorageTest, RecoverableRunsCountTheRunsOtherJournalsAndNeverCreateOne) {
    const auto quiet = NativeSpaceStorage::newRun();
    const auto navigating = NativeSpaceStorage::newRun();
    writeNavigation(navigating, FullscreenNavigationJournal::kNavigationFile, {navigationRecord(FullscreenNavigationRecord::Phase::unknown)});
    const auto tearingDown = NativeSpaceStorage::newRun();
    writeTeardown(tearingDown, teardownLedger({TeardownOutcome::confirmed}, false, false));
    const auto visiting = NativeSpaceStorage::newRun();
    writeJson(visiting / DesktopVisitJournal::kCensusVisits, visitLedger({visit(DesktopVisitRecord::Phase::unknown)}).toJson());

    auto listed = NativeSpaceStorage::recoverableRuns();
    std::sort(listed.begin(), listed.end());
    std::vector<std::filesystem::path> expected = {navigating, tearingDown, visiting};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    for (const auto& run : {quiet, navigating, tearingDown, visiting}) {
        EXPECT_FALSE(std::filesystem::exists(run / DurableJournal::kFileName)) << run;
    }
}

TEST_F(RunStorageTest, AnyErrorEndsTheListingWithoutAPartialList) {
    runWith(ledgerOf({preparedIntent(kForward, Command::create(1))}));
    const auto broken = NativeSpaceStorage::newRun();
    writeFile(broken / DurableJournal::kFileName, "{\"format\":1,");
    EXPECT_EQ(journalErrorOf([] { NativeSpaceStorage::recoverableRuns(); }), JournalError::Case::corrupt);

    std::filesystem::remove_all(broken);
    ::chmod(root().c_str(), 0750);
    EXPECT_EQ(journalErrorOf([&] { NativeSpaceStorage::recoverableRuns(root()); }), JournalError::Case::unsafeStorage);
}

}  // namespace
