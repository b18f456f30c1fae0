#include <gtest/gtest.h>

#include <optional>

#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/recovery/NativeOriginalFrameRestoration.h"
#include "native/SpacesRuntime/recovery/NativeOriginalFrameRestorationProof.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "tests/spaces/OriginalFrameScenario.h"

using namespace vantoro;
using namespace vantoro::testing;
namespace Review = NativeOriginalFrameReview;
using Case = JournalError::Case;

namespace {

class OriginalFrameRestorationTest : public OriginalFrameScenario {
protected:
    void restore(const std::string& receiptSHA) const { runTask(Review::restore(run_, receiptSHA, reviewer())); }
    std::optional<NativeSpaceFailure> failureOf(const std::string& receiptSHA) const {
        try {
            restore(receiptSHA);
        } catch (const NativeSpaceFailure& failure) {
            return failure;
        }
        return std::nullopt;
    }
    void countMovesFromNow() const {
        change([](sim::SimState& state) {
            state.faults.clear();
            countBridgedMoves(state);
        });
    }
    size_t reverseMoves() const {
        const DurableJournal journal(run_, JournalOpening::existingOnly, RunRetirementReceipts::check());
        const auto intents = journal.intents();
        return static_cast<size_t>(
            std::count_if(intents.begin(), intents.end(), [](const Intent& i) { return i.reverseOf.has_value(); }));
    }
    void expectRestored() const {
        for (const uint32_t window : {10u, 20u, 30u}) EXPECT_EQ(spacesOf(window), std::set<uint64_t>{app_.desktop}) << window;
        EXPECT_EQ(frameOf(10), kOwnerFrame10) << "the reviewed window is left where its owner put it";
    }
};

TEST_F(OriginalFrameRestorationTest, AfterAnOwnerFrameReviewBothMovesAreReversedAndTheReviewedWindowIsLeft) {
    journalRun();
    const std::string receiptSHA = reviewOwnerFrame();
    countMovesFromNow();
    restore(receiptSHA);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 2u);
    EXPECT_EQ(reverseMoves(), 2u);
    expectRestored();
}

TEST_F(OriginalFrameRestorationTest, AMoveAlreadyReversedBeforeTheReviewDoesNotKeepTheRunFromCompleting) {
    journalRun(/*reverseFirst=*/true);
    const std::string receiptSHA = reviewOwnerFrame();
    countMovesFromNow();
    restore(receiptSHA);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 1u) << "only window 30 was still away";
    EXPECT_EQ(reverseMoves(), 2u);
    expectRestored();
}

TEST_F(OriginalFrameRestorationTest, TheReviewedWindowMovedByOnePointFailsTheProof) {
    journalRun();
    const std::string receiptSHA = reviewOwnerFrame();
    change([](sim::SimState& state) { windowIn(state, 10).frame.x += 1; });
    EXPECT_EQ(journalErrorOf([&] { restore(receiptSHA); }), Case::invalidProof);
    for (const uint32_t window : {20u, 30u}) EXPECT_EQ(spacesOf(window), std::set<uint64_t>{app_.desktop}) << "restored first";
}

TEST_F(OriginalFrameRestorationTest, AKeyPressStopsTheRestoreBeforeItsNextEffect) {
    journalRun();
    const std::string receiptSHA = reviewOwnerFrame();
    countMovesFromNow();
    change([&](sim::SimState& state) {
        SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate,
                              nlohmann::json::array({{{"command", "postInputEvent"}, {"type", 10}, {"pid", app_.editor}}}));
    });
    const auto failure = failureOf(receiptSHA);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), NativeSpaceFailure::Case::cancelled);
    EXPECT_STREQ(failure->what(), "Desktop arrangement yielded to input or a changed operation.");
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 0u);
    EXPECT_EQ(spacesOf(20), std::set<uint64_t>{away_});
}

TEST_F(OriginalFrameRestorationTest, PinsThatDoNotMatchChangeNothing) {
    journalRun();
    const std::string receiptSHA = reviewOwnerFrame();
    countMovesFromNow();
    std::string upper = receiptSHA;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    EXPECT_EQ(journalErrorOf([&] { restore(upper); }), Case::invalidProof);
    EXPECT_EQ(journalErrorOf([&] { runTask(Review::restore(run_, receiptSHA, std::string(64, '0'))); }), Case::invalidProof);
    EXPECT_EQ(bridgedMoves(simulatedMac().read()), 0u);
}

TEST_F(OriginalFrameRestorationTest, TheProofWantsEveryPinnedMoveReversedOnceAndItsWindowBack) {
    journalRun();
    const std::string receiptSHA = reviewOwnerFrame();
    const auto observe = [](const std::set<Window>& windows) {
        // As the session reads it: the desktop first, which binds the windows the frames are read from.
        NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        Snapshot snapshot = adapter.snapshot();
        std::map<Window, FrameBox> frames;
        for (const Window& window : windows) frames.emplace(window, FrameBox::from(adapter.frame(window)));
        return std::make_pair(std::move(snapshot), frames);
    };
    const auto valid = [] { return true; };
    EXPECT_EQ(journalErrorOf([&] { Review::requireCurrentRestorationComplete(run_, receiptSHA, observe, valid); }),
              Case::unresolved)
        << "nothing was reversed yet";
    EXPECT_THROW(Review::requireCurrentRestorationComplete(run_, receiptSHA, observe, [] { return false; }), NativeSpaceFailure);

    restore(receiptSHA);
    EXPECT_NO_THROW(Review::requireCurrentRestorationComplete(run_, receiptSHA, observe, valid));
    // The same desktop, but window 30 seen on both desktops.
    const auto twice = [&](const std::set<Window>& windows) {
        auto observed = observe(windows);
        observed.first.membership[app_.window(30)] = {app_.desktop, away_};
        return observed;
    };
    EXPECT_EQ(journalErrorOf([&] { Review::requireCurrentRestorationComplete(run_, receiptSHA, twice, valid); }),
              Case::unresolved);
}

}  // namespace
