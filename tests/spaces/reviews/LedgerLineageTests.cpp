#include <gtest/gtest.h>

#include <functional>

#include "native/SpacesRuntime/reviews/NativeOriginalFrameReview.h"
#include "tests/spaces/FrameReceiptFixtures.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Original = NativeOriginalFrameReview;

namespace {

constexpr const char* kMove = "11111111-1111-4111-8111-111111111111";
constexpr const char* kReverse = "22222222-2222-4222-8222-222222222222";
constexpr const char* kSelected = "33333333-3333-4333-8333-333333333333";
constexpr const char* kOther = "44444444-4444-4444-8444-444444444444";
constexpr const char* kRestore = "55555555-5555-4555-8555-555555555555";

// A pinned run: window 41 moved from 10 to 11 (its frame before the move
// recorded), a frame intent under review and another confirmed one.
Ledger pinnedLedger() {
    Intent move = confirmedMove(kMove, window(41), 10, 11);
    move.moveQualification = MoveQualificationEvidence{FrameBox{10, 20, 640, 480}, std::nullopt, std::nullopt, std::nullopt};
    Ledger ledger = ledgerOf({move});
    ledger.frames = std::vector<FrameIntent>{frameIntent(kSelected, window(61, 900), IntentPhase::effectUnknown),
                                             frameIntent(kOther, window(62, 900), IntentPhase::confirmed)};
    return ledger;
}

Intent reversal(uint64_t from = 11, uint64_t to = 10) {
    Intent reverse = confirmedMove(kReverse, window(41), from, to);
    reverse.reverseOf = uuid(kMove);
    return reverse;
}

FrameIntent restoration() {
    FrameIntent frame = frameIntent(kRestore, window(41), IntentPhase::confirmed);
    frame.original = frame.requested = FrameBox{10, 20, 640, 480};
    frame.moveRestoreOf = uuid(kReverse);
    return frame;
}

TEST(LedgerLineage, TheCurrentJournalMayOnlyAddReversalsAndRestorations) {
    const struct {
        const char* what;
        std::function<void(Ledger& pinned, Ledger& current)> change;
        bool passes;
    } cases[] = {
        {"identical", [](Ledger&, Ledger&) {}, true},
        {"format 1 continued as 2", [](Ledger&, Ledger& c) { c.format = 2; }, true},
        {"format 2 continued as 1", [](Ledger& p, Ledger&) { p.format = 2; }, false},
        {"another run", [](Ledger&, Ledger& c) { c.run = platform::Uuid::random(); }, false},
        {"relinquished from absent to true", [](Ledger&, Ledger& c) { c.intents[0].relinquished = true; }, true},
        {"relinquished from absent to false", [](Ledger&, Ledger& c) { c.intents[0].relinquished = false; }, false},
        {"relinquished from true to absent", [](Ledger& p, Ledger&) { p.intents[0].relinquished = true; }, false},
        {"relinquished from false to true",
         [](Ledger& p, Ledger& c) {
             p.intents[0].relinquished = false;
             c.intents[0].relinquished = true;
         },
         true},
        {"a pinned phase changed", [](Ledger&, Ledger& c) { c.intents[0].phase = IntentPhase::reviewedRelinquished; }, false},
        {"a reversal appended", [](Ledger&, Ledger& c) { c.intents.push_back(reversal()); }, true},
        {"a move elsewhere appended", [](Ledger&, Ledger& c) { c.intents.push_back(reversal(11, 20)); }, false},
        {"a move without reverseOf appended",
         [](Ledger&, Ledger& c) {
             c.intents.push_back(reversal());
             c.intents.back().reverseOf.reset();
         },
         false},
        {"a reversal of an appended intent",
         [](Ledger&, Ledger& c) {
             c.intents.push_back(reversal());
             Intent again = confirmedMove(kRestore, window(41), 10, 11);
             again.reverseOf = uuid(kReverse);
             c.intents.push_back(again);
         },
         false},
        {"another frame intent restored", [](Ledger&, Ledger& c) { (*c.frames)[1].restored = true; }, true},
        {"the selected frame intent restored", [](Ledger&, Ledger& c) { (*c.frames)[0].restored = true; }, false},
        {"a restored frame un-restored", [](Ledger& p, Ledger&) { (*p.frames)[1].restored = true; }, false},
        {"a pinned frame changed", [](Ledger&, Ledger& c) { (*c.frames)[1].requested.x += 1; }, false},
        {"a restoration after a reversal",
         [](Ledger&, Ledger& c) {
             c.intents.push_back(reversal());
             c.frames->push_back(restoration());
         },
         true},
        {"a restoration to another frame",
         [](Ledger&, Ledger& c) {
             c.intents.push_back(reversal());
             c.frames->push_back(restoration());
             c.frames->back().requested.width = 641;
         },
         false},
        {"a restoration naming a pinned move",
         [](Ledger&, Ledger& c) {
             c.frames->push_back(restoration());
             c.frames->back().moveRestoreOf = uuid(kMove);
         },
         false},
        {"a frame intent dropped", [](Ledger&, Ledger& c) { c.frames->pop_back(); }, false},
    };
    for (const auto& c : cases) {
        Ledger pinned = pinnedLedger();
        Ledger current = pinnedLedger();
        c.change(pinned, current);
        if (c.passes) {
            EXPECT_NO_THROW(Original::lineage(pinned, current, uuid(kSelected))) << c.what;
        } else {
            EXPECT_EQ(journalErrorOf([&] { Original::lineage(pinned, current, uuid(kSelected)); }), JournalError::Case::invalidProof) << c.what;
        }
    }
}

TEST(LedgerLineage, TheJournalsLimitsHoldForTheCurrentLedger) {
    Ledger pinned = ledgerOf({});
    for (int index = 0; index < 256; ++index) pinned.intents.push_back(confirmedMove(platform::Uuid::random().string().c_str(), window(41), 10, 11));
    EXPECT_NO_THROW(Original::lineage(pinned, pinned, uuid(kSelected)));
    Ledger over = pinned;
    over.intents.push_back(confirmedMove(kOther, window(41), 10, 11));
    EXPECT_EQ(journalErrorOf([&] { Original::lineage(over, over, uuid(kSelected)); }), JournalError::Case::invalidProof);

    Ledger frames = ledgerOf({});
    frames.frames.emplace();
    for (int index = 0; index < 129; ++index) {
        frames.frames->push_back(frameIntent(platform::Uuid::random().string().c_str(), window(61), IntentPhase::confirmed));
    }
    EXPECT_EQ(journalErrorOf([&] { Original::lineage(frames, frames, uuid(kSelected)); }), JournalError::Case::invalidProof);
    frames.frames->pop_back();
    EXPECT_NO_THROW(Original::lineage(frames, frames, uuid(kSelected)));
}

TEST(OriginalFrameSelection, OnlyTheOneUnprovenPlainFrameWriteOfASettledRunIsSelected) {
    EXPECT_EQ(Original::selected(pinnedLedger(), uuid(kSelected)).id, uuid(kSelected));
    EXPECT_EQ(journalErrorOf([] { Original::selected(pinnedLedger(), uuid(kOther)); }), JournalError::Case::invalidProof);
    const struct {
        const char* what;
        std::function<void(Ledger&)> change;
    } cases[] = {
        {"two unproven frame intents", [](Ledger& l) { (*l.frames)[1].phase = IntentPhase::effectUnknown; }},
        {"the unproven one restored", [](Ledger& l) { (*l.frames)[0].restored = true; }},
        {"an applied frame", [](Ledger& l) { (*l.frames)[0].applied = FrameBox{1, 1, 1, 1}; }},
        {"a move restoration", [](Ledger& l) { (*l.frames)[0].moveRestoreOf = uuid(kMove); }},
        {"an original of width 0", [](Ledger& l) { (*l.frames)[0].original.width = 0; }},
        {"a coordinate of 1,000,000", [](Ledger& l) { (*l.frames)[0].requested.x = 1'000'000; }},
        {"no process epoch", [](Ledger& l) { (*l.frames)[0].window.processEpoch = 0; }},
        {"another frame intent prepared", [](Ledger& l) { (*l.frames)[1].phase = IntentPhase::prepared; }},
        {"a move still unknown", [](Ledger& l) { l.intents[0].phase = IntentPhase::effectUnknown; }},
        {"a move holding a lease", [](Ledger& l) { l.intents[0].compatLease = CompatLease{11, 7}; }},
        {"an owned-display ledger", [](Ledger& l) { l.format = 3; }},
    };
    for (const auto& c : cases) {
        Ledger ledger = pinnedLedger();
        c.change(ledger);
        EXPECT_EQ(journalErrorOf([&] { Original::selected(ledger, uuid(kSelected)); }), JournalError::Case::invalidProof) << c.what;
    }
}

TEST(OriginalFrameSelection, AdmissibleFrameByKind) {
    const FrameBox original{100, 100, 800, 600};
    const FrameBox near{100.5, 100, 800, 600};
    EXPECT_TRUE(Original::admissibleFrame(original, original, Original::ReviewKind::currentOriginal));
    EXPECT_FALSE(Original::admissibleFrame(near, original, Original::ReviewKind::currentOriginal));
    EXPECT_TRUE(Original::admissibleFrame(near, original, Original::ReviewKind::currentOwnerFrame));
    EXPECT_FALSE(Original::admissibleFrame(FrameBox{0, 0, 0, 600}, original, Original::ReviewKind::currentOwnerFrame));
}

}  // namespace
