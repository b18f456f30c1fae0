#include <gtest/gtest.h>

#include "platform/encoding/DecodingError.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/reviews/RunReviewReceipts.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/spaces/journal/JournalFixtures.h"
#include "native/SpacesRuntime/runs/RunHolds.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = JournalError::Case;
using Stage = MoveDispatchTelemetry::Stage;

const Rect kFrame{100, 100, 800, 600};

BridgeMoveResult returnedResult() {
    return {{"attempted", 1}, {"clean", 1}, {"tagError", 0}, {"moveError", 0}, {"tagObserved", 5}, {"cleanupObserved", 0}, {"token", 5}, {"bridgeVersion", 2}};
}

// One journaled move of `moved` from `from` to `to`, driven as the session
// drives it, up to its proof and accepted frame; returns its id.
platform::Uuid moveWindow(DurableJournal& journal, const Window& moved, uint64_t from, uint64_t to, const Snapshot& before,
                          const std::optional<platform::Uuid>& reverseOf = std::nullopt) {
    const auto id = journal.prepare(Command::move(moved, from, to), before, kAuthority, reverseOf);
    journal.recordMoveQualification(id, kFrame, std::nullopt, std::nullopt, std::nullopt);
    journal.markUnknown(id);
    journal.recordCompatLease(id, CompatLease{to, 5});
    journal.recordMoveDispatch(id, Stage::notEntered, std::nullopt);
    journal.recordMoveDispatch(id, Stage::armed, std::nullopt);
    journal.recordMoveDispatch(id, Stage::returned, returnedResult());
    const Snapshot after = movedTo(before, moved, to);
    journal.recordMoveQualification(id, std::nullopt, returnedResult(), rawObservation(after.spaces, after.membership), std::nullopt);
    journal.clearCompatLease(id, CompatLease{to, 5}, 0);
    journal.reconcile(id, after, kAuthority);
    journal.recordMoveQualification(id, std::nullopt, std::nullopt, std::nullopt, Rect{101, 99, 800, 600});
    return id;
}

using JournalMoveTest = RunDirectoryTest;

TEST_F(JournalMoveTest, AMoveAndItsReverseAreJournaledAndProvenAcrossARestart) {
    const Snapshot home = twoDisplays();
    const Snapshot away = movedTo(home, window(41), 11);
    platform::Uuid forward;
    {
        DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        forward = moveWindow(journal, window(41), 10, 11, home);
        const Intent intent = journal.intents().front();
        EXPECT_EQ(intent.phase, IntentPhase::confirmed);
        EXPECT_EQ(intent.after, away);
        EXPECT_EQ(intent.moveDispatch, (MoveDispatchTelemetry{Stage::returned, returnedResult()}));
        EXPECT_EQ(intent.moveQualification->acceptedFrame, (FrameBox{101, 99, 800, 600}));
        EXPECT_FALSE(intent.compatLease.has_value());
    }
    // The process ends; the run's next owner finds history and may only move windows back.
    DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    ASSERT_TRUE(journal.recovered());
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::move(window(42), 11, 10), away, kAuthority); }), Case::recoveryOnly);
    const auto back = moveWindow(journal, window(41), 11, 10, away, forward);
    EXPECT_EQ(journal.intents().back().reverseOf, forward);
    EXPECT_EQ(journal.intents().back().after, home);
    // What the operations wrote satisfies every rule of the open.
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).intents(), journal.intents());
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::move(window(41), 11, 10), away, kAuthority, forward); }),
              Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal.relinquishMove(back); }), Case::invalidProof);
}

TEST_F(JournalMoveTest, RecoveredRunsAdvanceOnlyReverseMoves) {
    platform::Uuid leftOver;
    platform::Uuid forward;
    {
        DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        forward = moveWindow(journal, window(41), 10, 11, twoDisplays());
        leftOver = journal.prepare(Command::move(window(42), 11, 10), twoDisplays(), kAuthority);
    }
    DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_EQ(journalErrorOf([&] { journal.markUnknown(leftOver); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { journal.recordCompatLease(leftOver, CompatLease{10, 1}); }), Case::invalidProof);
    journal.cancelPrepared(leftOver);
    const auto back = journal.prepare(Command::move(window(41), 11, 10), movedTo(twoDisplays(), window(41), 11), kAuthority, forward);
    journal.markUnknown(back);
    journal.recordCompatLease(back, CompatLease{10, 2});
    EXPECT_EQ(journal.intents().back().phase, IntentPhase::effectUnknown);
}

TEST_F(JournalMoveTest, PrepareRefusesRunsThatMayNotBeginAnEffect) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Command move = Command::move(window(41), 10, 11);
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(move, twoDisplays(), Authority{7, 3, false}); }), Case::unresolved);
    // An owner-arrangement retirement receipt (one this build cannot judge) ends the run's new work.
    writeFile(run() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::ownerArrangement), "{}");
    EXPECT_TRUE(journal.reviewedTerminal());
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(move, twoDisplays(), kAuthority); }), Case::unresolved);
    std::filesystem::remove(run() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::ownerArrangement));

    // 128 Spaces and 512 windows are the most a before-snapshot may hold.
    Snapshot large;
    for (uint64_t id = 1; id <= 128; ++id) large.spaces.push_back(Space{id, 1, true});
    for (uint32_t id = 1; id <= 512; ++id) large.membership[window(id)] = {1};
    Snapshot moreSpaces = large;
    moreSpaces.spaces.push_back(Space{129, 1, true});
    Snapshot moreWindows = large;
    moreWindows.membership[window(513)] = {1};
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(move, moreSpaces, kAuthority); }), Case::bound);
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(move, moreWindows, kAuthority); }), Case::bound);
    journal.cancelPrepared(journal.prepare(move, large, kAuthority));

    // A ledger holds at most 256 intents, a reverse included.
    // (Each filler is a cancelled create over an empty snapshot, to keep the 510 commits small.)
    while (journal.intents().size() < 255) journal.cancelPrepared(journal.prepare(Command::create(1), Snapshot{}, kAuthority));
    const auto forward = moveWindow(journal, window(41), 10, 11, twoDisplays());
    ASSERT_EQ(journal.intents().size(), 256u);
    const std::string full = readAll(journalFile());
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::create(1), twoDisplays(), kAuthority); }), Case::bound);
    EXPECT_EQ(journalErrorOf([&] {
                  journal.prepare(Command::move(window(41), 11, 10), movedTo(twoDisplays(), window(41), 11), kAuthority, forward);
              }),
              Case::bound);
    EXPECT_EQ(readAll(journalFile()), full);
}

TEST_F(JournalMoveTest, AReverseIsTheExactWayBackOverTheSameDesktops) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot home = twoDisplays();
    const auto forward = moveWindow(journal, window(41), 10, 11, home);
    const auto other = moveWindow(journal, window(42), 11, 10, movedTo(home, window(41), 11));
    const Snapshot away = movedTo(movedTo(home, window(41), 11), window(42), 10);
    // A further move of window 41 whose outcome is unknown.
    const auto unknown = journal.prepare(Command::move(window(41), 11, 20), away, kAuthority);
    journal.markUnknown(unknown);

    struct Refusal {
        const char* what;
        Command command;
        Snapshot before;
        platform::Uuid reverseOf;
    };
    Snapshot twoSpaces = away;
    twoSpaces.membership[window(42)] = {10, 11};
    Snapshot otherDisplay = away;
    otherDisplay.spaces[0].display = 2;
    otherDisplay.spaces[1].display = 2;
    Snapshot fullscreen = away;
    fullscreen.spaces[0].ordinary = false;
    const Refusal refusals[] = {
        {"a move of a window whose move is unknown", Command::move(window(41), 11, 10), away, forward},
        {"not the way back", Command::move(window(42), 10, 20), away, other},
        {"a create", Command::create(1), away, other},
        {"an unknown move", Command::move(window(41), 20, 11), away, unknown},
        {"no such move", Command::move(window(42), 10, 11), away, platform::Uuid::random()},
        {"a window on two Spaces", Command::move(window(42), 10, 11), twoSpaces, other},
        {"desktops on another display now", Command::move(window(42), 10, 11), otherDisplay, other},
        {"a desktop that is fullscreen now", Command::move(window(42), 10, 11), fullscreen, other},
    };
    const std::string bytes = readAll(journalFile());
    for (const auto& r : refusals) {
        EXPECT_EQ(journalErrorOf([&] { journal.prepare(r.command, r.before, kAuthority, r.reverseOf); }), Case::invalidProof) << r.what;
    }
    EXPECT_EQ(readAll(journalFile()), bytes);
    // Another window's move may be reversed while the unknown one holds; once.
    const auto back = journal.prepare(Command::move(window(42), 10, 11), away, kAuthority, other);
    journal.cancelPrepared(back);
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::move(window(42), 10, 11), away, kAuthority, other); }), Case::invalidProof);
}

TEST_F(JournalMoveTest, DispatchStagesAndQualificationEvidence) {
    // The recorders are for moves alone: an unknown create takes none of them.
    DurableJournal creates(freshRun("creates"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto create = creates.prepare(Command::create(1), twoDisplays(), kAuthority);
    creates.markUnknown(create);
    const std::pair<const char*, std::function<void()>> createRecords[] = {
        {"dispatch", [&] { creates.recordMoveDispatch(create, Stage::notEntered, std::nullopt); }},
        {"evidence", [&] { creates.recordMoveQualification(create, std::nullopt, returnedResult(), std::nullopt, std::nullopt); }},
        {"lease", [&] { creates.recordCompatLease(create, CompatLease{11, 1}); }},
    };
    for (const auto& [what, record] : createRecords) EXPECT_EQ(journalErrorOf(record), Case::invalidProof) << what;

    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto id = journal.prepare(Command::move(window(41), 10, 11), twoDisplays(), kAuthority);
    const std::string start = readAll(journalFile());
    using Record = std::function<void()>;
    auto qualify = [&](std::optional<Rect> original, std::optional<BridgeMoveResult> result = std::nullopt,
                       std::optional<RawSpaceObservation> observation = std::nullopt) {
        return [=, &journal] { journal.recordMoveQualification(id, original, result, observation, std::nullopt); };
    };
    const std::pair<const char*, Record> beforeEvidence[] = {
        {"no original frame", qualify(std::nullopt)},
        {"a zero-width frame", qualify(Rect{0, 0, 0, 10})},
        {"a frame at 1,000,000", qualify(Rect{1'000'000, 0, 10, 10})},
        {"a non-finite frame", qualify(Rect{std::nan(""), 0, 10, 10})},
        {"a result while prepared", qualify(kFrame, returnedResult())},
    };
    for (const auto& [what, record] : beforeEvidence) EXPECT_EQ(journalErrorOf(record), Case::invalidProof) << what;
    EXPECT_EQ(readAll(journalFile()), start);
    // A rectangle given with negative extents is stored normalised.
    journal.recordMoveQualification(id, Rect{900, 700, -800, -600}, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(journal.intents().front().moveQualification->originalFrame, (FrameBox{100, 100, 800, 600}));
    journal.markUnknown(id);

    BridgeMoveResult nine = returnedResult();
    nine["extra"] = 1;
    BridgeMoveResult foreignKey{{"attempted", 0}, {"moved", 1}};
    RawSpaceObservation inconsistent = rawObservation(twoDisplays().spaces, {{window(41), {99}}});
    const std::pair<const char*, Record> refusals[] = {
        {"nine result entries", qualify(std::nullopt, nine)},
        {"a key outside the bridge's", qualify(std::nullopt, foreignKey)},
        {"an observation naming an unknown Space", qualify(std::nullopt, std::nullopt, inconsistent)},
        {"the original again", qualify(kFrame)},
        {"an accepted frame before the proof",
         [&] { journal.recordMoveQualification(id, std::nullopt, std::nullopt, std::nullopt, kFrame); }},
        {"armed before notEntered", [&] { journal.recordMoveDispatch(id, Stage::armed, std::nullopt); }},
        {"notEntered with a result", [&] { journal.recordMoveDispatch(id, Stage::notEntered, returnedResult()); }},
        {"a lease on another Space", [&] { journal.recordCompatLease(id, CompatLease{10, 1}); }},
        {"a lease token of 0", [&] { journal.recordCompatLease(id, CompatLease{11, 0}); }},
    };
    const std::string unknownBytes = readAll(journalFile());
    for (const auto& [what, record] : refusals) EXPECT_EQ(journalErrorOf(record), Case::invalidProof) << what;
    EXPECT_EQ(readAll(journalFile()), unknownBytes);

    journal.recordMoveQualification(id, std::nullopt, BridgeMoveResult{{"attempted", 0}, {"clean", 1}, {"tagError", 0}, {"moveError", 1000}},
                                    std::nullopt, std::nullopt);
    journal.recordMoveQualification(id, std::nullopt, returnedResult(), std::nullopt, std::nullopt);
    EXPECT_EQ(journal.intents().front().moveQualification->nativeResult, returnedResult());
    journal.recordMoveDispatch(id, Stage::notEntered, std::nullopt);
    journal.recordMoveDispatch(id, Stage::armed, std::nullopt);
    EXPECT_EQ(journalErrorOf([&] { journal.recordMoveDispatch(id, Stage::armed, std::nullopt); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal.recordMoveDispatch(id, Stage::returned, std::nullopt); }), Case::invalidProof);
    journal.recordMoveDispatch(id, Stage::returned, BridgeMoveResult{{"token", 5}});
    EXPECT_EQ(journalErrorOf([&] { journal.recordMoveDispatch(id, Stage::returned, returnedResult()); }), Case::invalidProof);
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));
}

TEST_F(JournalMoveTest, LeasesAndTheProofSettleOnlyAnExactEffect) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot before = twoDisplays();
    const auto id = journal.prepare(Command::move(window(41), 10, 11), before, kAuthority);
    journal.markUnknown(id);
    journal.recordCompatLease(id, CompatLease{11, 5});
    const Snapshot after = movedTo(before, window(41), 11);
    const std::string leased = readAll(journalFile());
    // A tag still read back on the Space is refused before anything else, even for an unknown id.
    EXPECT_EQ(journalErrorOf([&] { journal.clearCompatLease(platform::Uuid::random(), CompatLease{11, 5}, 5); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal.clearCompatLease(id, CompatLease{11, 6}, 0); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal.reconcile(id, after, kAuthority); }), Case::unresolved);
    EXPECT_EQ(readAll(journalFile()), leased);
    journal.clearCompatLease(id, CompatLease{11, 5}, 0);

    Snapshot twoMoved = after;
    twoMoved.membership[window(42)] = {10};
    Snapshot otherDisplay = after;
    otherDisplay.membership[window(41)] = {20};
    const std::pair<const char*, std::function<void()>> refusals[] = {
        {"input epoch advanced", [&] { journal.reconcile(id, after, Authority{7, 4, true}); }},
        {"another generation", [&] { journal.reconcile(id, after, Authority{8, 3, true}); }},
        {"lease no longer valid", [&] { journal.reconcile(id, after, Authority{7, 3, false}); }},
        {"no such intent", [&] { journal.reconcile(platform::Uuid::random(), after, kAuthority); }},
    };
    const std::string cleared = readAll(journalFile());
    for (const auto& [what, act] : refusals) EXPECT_EQ(journalErrorOf(act), Case::unresolved) << what;
    const Snapshot* const wrongs[] = {&before, &twoMoved, &otherDisplay};
    for (const auto* wrong : wrongs) {
        EXPECT_EQ(journalErrorOf([&] { journal.reconcile(id, *wrong, kAuthority); }), Case::invalidProof);
    }
    EXPECT_EQ(readAll(journalFile()), cleared);
    EXPECT_EQ(journal.intents().front().phase, IntentPhase::effectUnknown);
    journal.reconcile(id, after, kAuthority);
    EXPECT_EQ(journal.intents().front().phase, IntentPhase::confirmed);
}

// Without evidence a create proves only a new desktop and nothing else moved.
TEST_F(JournalMoveTest, ACreateWhoseAfterSnapshotAlsoMovesAWindowIsNoProof) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot before = twoDisplays();
    const auto id = journal.prepare(Command::create(1), before, kAuthority);
    journal.markUnknown(id);
    Snapshot added = before;
    added.spaces.push_back(Space{30, 1, true});
    const std::string unknown = readAll(journalFile());
    EXPECT_EQ(journalErrorOf([&] { journal.reconcile(id, movedTo(added, window(42), 10), kAuthority); }), Case::invalidProof);
    EXPECT_EQ(readAll(journalFile()), unknown);
    journal.reconcile(id, added, kAuthority);
    EXPECT_EQ(journal.intents().front().phase, IntentPhase::confirmed);
}

TEST_F(JournalMoveTest, ACreateWithEvidenceIsProvenAgainstItsStickyWindows) {
    const ProspectiveCreateEvidence evidence = stickyEvidence();
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot& before = evidence.before;
    auto otherBefore = before;
    otherBefore.membership[window(43)] = {12};
    auto badVersion = evidence;
    badVersion.version = 2;
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::create(1), otherBefore, kAuthority, std::nullopt, evidence); }),
              Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::move(window(41), 10, 12), before, kAuthority, std::nullopt, evidence); }),
              Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { journal.prepare(Command::create(1), before, kAuthority, std::nullopt, badVersion); }),
              Case::invalidProof);
    const auto id = journal.prepare(Command::create(1), before, kAuthority, std::nullopt, evidence);
    journal.markUnknown(id);
    // The sticky window shows on the new desktop as well: only evidence allows that.
    Snapshot after = before;
    after.spaces.push_back(Space{30, 1, true});
    after.membership[window(43)] = {10, 30};
    journal.reconcile(id, after, kAuthority);
    EXPECT_EQ(journal.intents().front().after, after);
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));
}

TEST_F(JournalMoveTest, ActiveMoveIntentsReadTheFileAndTheReviewReceipts) {
    auto journal = std::make_unique<DurableJournal>(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto forward = moveWindow(*journal, window(41), 10, 11, twoDisplays());
    journal->cancelPrepared(journal->prepare(Command::create(1), twoDisplays(), kAuthority));
    EXPECT_EQ(RunHolds::activeMoveIntents(*journal), journal->intents());
    EXPECT_EQ(RunHolds::activeMoveIntents(*journal).front().id, forward);

    // A review receipt that does not decode holds the run: the reader refuses,
    // and so does an owner-arrangement retirement receipt that does not validate.
    for (const std::string& receipt : {std::string(RunReviewReceipts::kCurrentClosurePrefix) + forward.string() + ".json",
                                      std::string(RunReviewReceipts::kConfirmedFramePrefix) + forward.string() + ".json"}) {
        writeFile(run() / receipt, "{}");
        EXPECT_THROW(RunHolds::activeMoveIntents(*journal), platform::DecodingError) << receipt;
        std::filesystem::remove(run() / receipt);
    }
    writeFile(run() / RunReviewReceipts::kOriginalFrame, "{}");
    EXPECT_THROW(RunHolds::activeMoveIntents(*journal), platform::DecodingError);
    std::filesystem::remove(run() / RunReviewReceipts::kOriginalFrame);
    const auto retirement = run() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::ownerArrangement);
    writeFile(retirement, "{}");
    EXPECT_ANY_THROW(RunHolds::activeMoveIntents(*journal));
    std::filesystem::remove(retirement);

    // Another writer changed the file: refused until the run is opened again.
    DurableJournal other(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    other.relinquishMove(forward);
    EXPECT_EQ(journalErrorOf([&] { RunHolds::activeMoveIntents(*journal); }), Case::unresolved);
    EXPECT_EQ(journalErrorOf([&] { journal->relinquishMove(forward); }), Case::unresolved);
    EXPECT_TRUE(journal->poisoned());
    EXPECT_EQ(journalErrorOf([&] { RunHolds::activeMoveIntents(*journal); }), Case::unresolved);
    journal = std::make_unique<DurableJournal>(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_EQ(RunHolds::activeMoveIntents(*journal).front().relinquished, true);
}

}  // namespace
