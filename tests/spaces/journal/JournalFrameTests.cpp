#include <cmath>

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

const Rect kAccepted{40, 30, 800, 600};

// Confirms a move of window 41 from desktop 10 to 11 with its frames
// recorded, and its reverse; returns the two ids.
std::pair<platform::Uuid, platform::Uuid> movedAndBack(DurableJournal& journal, Snapshot after = movedTo(twoDisplays(), window(41), 10)) {
    const Snapshot home = twoDisplays();
    const Snapshot away = movedTo(home, window(41), 11);
    const auto move = journal.prepare(Command::move(window(41), 10, 11), home, kAuthority);
    journal.recordMoveQualification(move, kOriginal, std::nullopt, std::nullopt, std::nullopt);
    journal.markUnknown(move);
    journal.reconcile(move, away, kAuthority);
    journal.recordMoveQualification(move, std::nullopt, std::nullopt, std::nullopt, kAccepted);
    const auto back = journal.prepare(Command::move(window(41), 11, 10), away, kAuthority, move);
    journal.markUnknown(back);
    journal.reconcile(back, after, kAuthority);
    return {move, back};
}

// Appends frame intents of windows 1000 onwards, already restored, until the ledger holds `count`.
void fillFrames(DurableJournal& journal, size_t count) {
    for (uint32_t number = 1000; journal.frameIntents().size() < count; ++number) {
        journal.restoredFrame(journal.prepareFrame(window(number), 10, kOriginal, kOriginal));
    }
}

using JournalFrameTest = RunDirectoryTest;

TEST_F(JournalFrameTest, AReusedFrameIntentKeepsTheWindowsFirstOriginal) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto id = journal.prepareFrame(window(42), 11, kOriginal, kTile);
    EXPECT_EQ(journal.ledger().format, 1);
    journal.markFrameUnknown(id);
    journal.appliedFrame(id, Rect{1, 0, 960, 1080});
    // The next change of the same window starts from where the last one left it.
    EXPECT_EQ(journal.prepareFrame(window(42), 11, Rect{2.9, 0, 960, 1080}, Rect{960, 0, 960, 1080}), id);
    const FrameIntent reused = journal.frameIntents().front();
    EXPECT_EQ(reused.original, FrameBox::from(kOriginal));
    EXPECT_EQ(reused.requested, (FrameBox{960, 0, 960, 1080}));
    EXPECT_EQ(reused.applied, (FrameBox{1, 0, 960, 1080}));
    EXPECT_EQ(reused.phase, IntentPhase::prepared);
    journal.markFrameUnknown(id);
    journal.appliedFrame(id, Rect{960, 0, 960, 1080});
    journal.restoredFrame(id);
    // Restored: the window's next change is a new intent.
    EXPECT_NE(journal.prepareFrame(window(42), 11, kOriginal, kTile), id);
    EXPECT_EQ(journal.frameIntents().size(), 2u);
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));
}

TEST_F(JournalFrameTest, PrepareFrameRefusals) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const double nan = std::nan("");
    const std::pair<const char*, std::function<void()>> unfit[] = {
        {"Space 0", [&] { journal.prepareFrame(window(42), 0, kOriginal, kTile); }},
        {"a zero-size original", [&] { journal.prepareFrame(window(42), 11, Rect{0, 0, 0, 600}, kTile); }},
        {"a target at 1,000,000", [&] { journal.prepareFrame(window(42), 11, kOriginal, Rect{0, -1'000'000, 10, 10}); }},
        {"a non-finite target", [&] { journal.prepareFrame(window(42), 11, kOriginal, Rect{0, 0, nan, 10}); }},
    };
    for (const auto& [what, act] : unfit) EXPECT_EQ(journalErrorOf(act), Case::recoveryOnly) << what;
    EXPECT_TRUE(journal.frameIntents().empty());

    // 128 frame intents at the most; an open, matching one is still reused.
    const auto open = journal.prepareFrame(window(42), 11, kOriginal, kTile);
    journal.markFrameUnknown(open);
    journal.appliedFrame(open, kTile);
    fillFrames(journal, 128);
    EXPECT_EQ(journalErrorOf([&] { journal.prepareFrame(window(41), 10, kOriginal, kTile); }), Case::bound);
    EXPECT_EQ(journal.prepareFrame(window(42), 11, kTile, kOriginal), open);

    // A recovered journal and a reviewed-terminal run begin no frame change.
    DurableJournal recovered(run(), JournalOpening::existingOnly, RunRetirementReceipts::check());
    EXPECT_EQ(journalErrorOf([&] { recovered.prepareFrame(window(41), 10, kOriginal, kTile); }), Case::recoveryOnly);
    DurableJournal fresh(freshRun("terminal"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    writeFile(fresh.directory() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::ownerArrangement), "{}");
    EXPECT_EQ(journalErrorOf([&] { fresh.prepareFrame(window(41), 10, kOriginal, kTile); }), Case::recoveryOnly);
}

TEST_F(JournalFrameTest, AStaleOpenIntentIsClosedAndTheNextCallStartsAgain) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto first = journal.prepareFrame(window(42), 11, kOriginal, kTile);
    journal.markFrameUnknown(first);
    journal.appliedFrame(first, kTile);
    // The window was moved by hand since: its frame no longer matches what was applied.
    EXPECT_EQ(journalErrorOf([&] { journal.prepareFrame(window(42), 11, Rect{3, 0, 960, 1080}, kOriginal); }), Case::invalidProof);
    EXPECT_TRUE(Ledger::decode(readAll(journalFile())).frameIntents().front().restored);
    const auto second = journal.prepareFrame(window(42), 11, Rect{3, 0, 960, 1080}, kOriginal);
    EXPECT_NE(second, first);
    EXPECT_EQ(journal.frameIntents().back().original, (FrameBox{3, 0, 960, 1080}));
}

TEST_F(JournalFrameTest, AMovedWindowsGeometryIsRestoredOnceAfterItsReverse) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto [move, back] = movedAndBack(journal);
    const Rect current{41, 32, 799, 601};
    const auto id = journal.prepareMoveGeometryRestore(move, back, current);
    EXPECT_EQ(journal.ledger().format, 2);
    const FrameIntent restore = journal.frameIntents().front();
    EXPECT_EQ(restore.window, window(41));
    EXPECT_EQ(restore.space, 10u);
    EXPECT_EQ(restore.original, FrameBox::from(kOriginal));
    EXPECT_EQ(restore.requested, FrameBox::from(kOriginal));
    EXPECT_EQ(restore.moveRestoreOf, back);
    EXPECT_EQ(restore.dispatchFrame, FrameBox::from(kAccepted));
    EXPECT_EQ(journalErrorOf([&, &move = move, &back = back] { journal.prepareMoveGeometryRestore(move, back, current); }),
              Case::unresolved);
    journal.markFrameUnknown(id);
    journal.appliedFrame(id, kOriginal);
    journal.restoredFrame(id);
    EXPECT_EQ(journalErrorOf([&, &move = move, &back = back] { journal.prepareMoveGeometryRestore(move, back, current); }),
              Case::unresolved);
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()).frameIntents(), journal.frameIntents());
}

// Reusing an unfinished move-geometry restore for a further frame change keeps
// requesting the move's original frame: a run whose restore asked for another
// frame would no longer open.
TEST_F(JournalFrameTest, AReusedGeometryRestoreKeepsItsRequestedFrame) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto [move, back] = movedAndBack(journal);
    const auto id = journal.prepareMoveGeometryRestore(move, back, kAccepted);
    journal.markFrameUnknown(id);
    journal.appliedFrame(id, kOriginal);
    EXPECT_EQ(journal.prepareFrame(window(41), 10, kOriginal, kTile), id);
    EXPECT_EQ(journal.frameIntents().front().requested, FrameBox::from(kOriginal));
    EXPECT_EQ(journal.frameIntents().front().phase, IntentPhase::prepared);
    EXPECT_NO_THROW(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementReceipts::check()));
}

TEST_F(JournalFrameTest, GeometryRestoreRefusals) {
    struct Refusal {
        const char* what;
        std::function<void(DurableJournal&, platform::Uuid&, platform::Uuid&, Rect&)> arrange;
        Case expected;
    };
    const Refusal refusals[] = {
        {"a current frame 3 points off", [](auto&, auto&, auto&, Rect& current) { current.height += 3; }, Case::invalidProof},
        {"the reverse named as the move", [](auto&, auto& move, auto& back, auto&) { move = back; }, Case::invalidProof},
        {"the move named as the reverse", [](auto&, auto& move, auto& back, auto&) { back = move; }, Case::invalidProof},
        {"an open frame change of the window",
         [](DurableJournal& j, auto&, auto&, auto&) { j.prepareFrame(window(41), 10, kOriginal, kTile); }, Case::unresolved},
        {"128 frame intents", [](DurableJournal& j, auto&, auto&, auto&) { fillFrames(j, 128); }, Case::unresolved},
        {"a terminal run",
         [](DurableJournal& j, auto&, auto&, auto&) {
             writeFile(j.directory() / RunRetirementReceipts::fileName(RunRetirementReceipts::Kind::ownerArrangement), "{}");
         },
         Case::invalidProof},
    };
    int index = 0;
    for (const auto& r : refusals) {
        DurableJournal journal(freshRun("refusal-" + std::to_string(index++)), JournalOpening::createIfMissing, RunRetirementReceipts::check());
        auto [move, back] = movedAndBack(journal);
        Rect current = kAccepted;
        r.arrange(journal, move, back, current);
        const std::string bytes = readAll(journal.file());
        EXPECT_EQ(journalErrorOf([&, &move = move, &back = back] { journal.prepareMoveGeometryRestore(move, back, current); }),
                  r.expected)
            << r.what;
        EXPECT_EQ(readAll(journal.file()), bytes) << r.what;
    }

    // No accepted frame recorded yet, or the window came back shown on more than its home.
    DurableJournal unaccepted(freshRun("unaccepted"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const Snapshot home = twoDisplays();
    const auto move = unaccepted.prepare(Command::move(window(41), 10, 11), home, kAuthority);
    unaccepted.recordMoveQualification(move, kOriginal, std::nullopt, std::nullopt, std::nullopt);
    unaccepted.markUnknown(move);
    unaccepted.reconcile(move, movedTo(home, window(41), 11), kAuthority);
    const auto back = unaccepted.prepare(Command::move(window(41), 11, 10), movedTo(home, window(41), 11), kAuthority, move);
    unaccepted.markUnknown(back);
    unaccepted.reconcile(back, home, kAuthority);
    EXPECT_EQ(journalErrorOf([&] { unaccepted.prepareMoveGeometryRestore(move, back, kOriginal); }), Case::invalidProof);
    EXPECT_EQ(unaccepted.ledger().format, 1);
}

TEST_F(JournalFrameTest, ActiveFrameIntentsKeepEveryPhaseUntilAReceiptSettlesThem) {
    DurableJournal journal(run(), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    const auto restored = journal.prepareFrame(window(42), 11, kOriginal, kTile);
    journal.restoredFrame(restored);
    const auto confirmed = journal.prepareFrame(window(41), 10, kOriginal, kTile);
    journal.markFrameUnknown(confirmed);
    journal.appliedFrame(confirmed, kTile);
    EXPECT_EQ(RunHolds::activeFrameIntents(journal), journal.frameIntents());
    EXPECT_EQ(RunHolds::activeFrameIntents(journal).size(), 2u);

    const std::string closure = std::string(RunReviewReceipts::kCurrentClosurePrefix) + confirmed.string() + ".json";
    writeFile(run() / closure, "{}");
    EXPECT_THROW(RunHolds::activeFrameIntents(journal), platform::DecodingError)
        << "a current-closure receipt that does not decode";
    std::filesystem::remove(run() / closure);
    writeFile(run() / RunReviewReceipts::kClosedFrame, "{}");
    EXPECT_THROW(RunHolds::activeFrameIntents(journal), platform::DecodingError) << "a closed-frame receipt that does not decode";
    std::filesystem::remove(run() / RunReviewReceipts::kClosedFrame);
    writeFile(journalFile(), readAll(journalFile()) + " ");
    EXPECT_EQ(journalErrorOf([&] { RunHolds::activeFrameIntents(journal); }), Case::unresolved);
    DurableJournal owned(freshRun("owned"), JournalOpening::createIfMissing, RunRetirementReceipts::check());
    owned.beginOwnedDisplay(ownedBinding());
    EXPECT_TRUE(RunHolds::activeFrameIntents(owned).empty());
    EXPECT_TRUE(RunHolds::activeMoveIntents(owned).empty());
}

}  // namespace
