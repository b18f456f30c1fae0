#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/session/ReviewedPositionCorrection.h"
#include "native/SpacesRuntime/storage/ReceiptFiles.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "tests/spaces/allocation/AllocationSessionTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;

// Editor's windows 10 and 20 alone on a desktop of display 1, arranged and
// tiled there; then the owner put window 10 back at its original size, at
// another position, as a partial restore might have left it. The main
// display is in the incident's mode (I/O mode 54).
class PartialPositionCorrectionTest : public AllocationSessionTest {
protected:
    // `onPinnedSpace`: the windows on Space 3, the incident's; else on Space 1.
    void prepare(bool onPinnedSpace) {
        rebuild({10, 20});
        change([&](sim::SimState& state) {
            state.nextSpaceId = ReviewedPositionCorrection::kSpace;  // display 1 holds only Space 1 now
            const uint64_t pinned = state.addSpace(1, sim::SpaceType::ordinary);
            ASSERT_EQ(pinned, ReviewedPositionCorrection::kSpace);
            if (onPinnedSpace) {
                for (uint32_t window : {10u, 20u}) state.moveWindowToSpace(window, pinned);
                state.setCurrentSpace(1, pinned);
            }
            state.displays[0].mode.modeID = ReviewedPositionCorrection::kIODisplayMode;
        });
        original = frameOf(10);
        ASSERT_EQ(arrange(), std::nullopt);
        ASSERT_EQ(failureOf(session->tileCurrentSpace(1, [this] { return authority; })), std::nullopt);
        const Rect tiled = frameOf(10);
        ASSERT_NE(tiled, original);
        misplaced = Rect{original.x + 37, original.y + 21, original.width, original.height};
        change([&](sim::SimState& state) { state.moveWindow(10, toPlatform(misplaced)); });
        session = std::make_unique<NativeSpacesSession>(run(), NativeSpacePolicy::ownerQualification);
    }

    ReviewedPosition reviewed() {
        const auto frames = DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()).frameIntents();
        ReviewedPosition position;
        for (const FrameIntent& frame : frames) {
            if (frame.window.id == 10) position.frameID = frame.id;
        }
        position.ledgerSHA256 = ReceiptFiles::hash(readAll(journalFile()));
        position.current = FrameBox::from(misplaced);
        position.snapshot = session->localRestorationObservation({}).first;
        return position;
    }
    QCoro::Task<void> correct(ReviewedPosition position) {
        return session->correctReviewedPartialPosition(std::move(position), [] { return LocalSpaceAuthority{5, 1}; });
    }
    FrameIntent frame10() const {
        for (const FrameIntent& frame :
             DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()).frameIntents()) {
            if (frame.window.id == 10) return frame;
        }
        return {};
    }

    Rect original, misplaced;
};

TEST_F(PartialPositionCorrectionTest, TheWindowGoesBackToItsOriginalPositionAndTheCorrectionIsFinished) {
    prepare(true);
    const ReviewedPosition position = reviewed();
    ASSERT_EQ(failureOf(correct(position)), std::nullopt);

    EXPECT_EQ(frameOf(10), original);
    EXPECT_TRUE(frame10().restored);
    const DesktopVisitLedger visits = DesktopVisitJournal::decode(readAll(run() / DesktopVisitJournal::kCorrectionVisits));
    EXPECT_EQ(visits.frameRestores, (std::map<platform::Uuid, bool>{{position.frameID, true}}));
    EXPECT_EQ(visits.original, ReviewedPositionCorrection::kSpace);
}

// Whatever differs from the review is refused before the correction journal
// exists or anything is written.
TEST_F(PartialPositionCorrectionTest, AnythingUnlikeTheReviewIsRefusedBeforeAnyWrite) {
    struct Refusal {
        const char* name;
        bool onPinnedSpace;
        std::function<void(ReviewedPosition&)> alter;
        std::function<void(sim::SimState&)> change;
    };
    const std::vector<Refusal> refusals = {
        // Only Space 3 can pass the final proof: on another the window would move for nothing.
        {"another Space current", false, [](ReviewedPosition&) {}, [](sim::SimState&) {}},
        {"the journal one byte unlike the reviewed one", true,
         [](ReviewedPosition& p) { p.ledgerSHA256 = ReceiptFiles::hash("{}"); }, [](sim::SimState&) {}},
        {"a size change asked", true, [](ReviewedPosition& p) { p.current.width += 1; }, [](sim::SimState&) {}},
        {"the window not where the review saw it", true, [](ReviewedPosition& p) { p.current.x += 1; }, [](sim::SimState&) {}},
        {"another display mode", true, [](ReviewedPosition&) {}, [](sim::SimState& state) { state.displays[0].mode.modeID = 1; }},
        {"an unknown frame intent", true, [](ReviewedPosition& p) { p.frameID = platform::Uuid::random(); },
         [](sim::SimState&) {}},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        prepare(refusal.onPinnedSpace);
        ReviewedPosition position = reviewed();
        refusal.alter(position);
        change(refusal.change);
        const std::string bytes = readAll(journalFile());
        EXPECT_EQ(journalErrorOf([&] { runTask(correct(position)); }), JournalError::Case::invalidProof);
        EXPECT_FALSE(std::filesystem::exists(run() / DesktopVisitJournal::kCorrectionVisits));
        EXPECT_EQ(readAll(journalFile()), bytes);
        EXPECT_EQ(frameOf(10), misplaced);
    }
}

TEST_F(PartialPositionCorrectionTest, AWindowThatNeverSettlesLeavesTheCorrectionBegun) {
    prepare(true);
    const ReviewedPosition position = reviewed();
    // From the correction's write on, the app nudges the window by a point at every answer.
    const nlohmann::json drift =
        nlohmann::json::array({{{"command", "growWindow"}, {"window", 10}, {"width", 1}, {"height", 0}}});
    const nlohmann::json start = nlohmann::json::array(
        {{{"command", "addFault"}, {"operation", "axAttribute"}, {"effect", "mutate"}, {"value", drift}, {"count", 1000}}});
    change([&](sim::SimState& state) { SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::mutate, start); });
    EXPECT_EQ(journalErrorOf([&] { runTask(correct(position)); }), JournalError::Case::unresolved);
    EXPECT_FALSE(frame10().restored);
    const DesktopVisitLedger visits = DesktopVisitJournal::decode(readAll(run() / DesktopVisitJournal::kCorrectionVisits));
    EXPECT_EQ(visits.frameRestores, (std::map<platform::Uuid, bool>{{position.frameID, false}}));
}

// The owner put the window back in place after the desktop was checked: the
// write gate takes the original frame as well as the reviewed one, so the
// correction starts from it, writes nothing and finishes.
TEST_F(PartialPositionCorrectionTest, AWindowAlreadyBackAtItsOriginalFrameIsCorrectedWithoutAWrite) {
    prepare(true);
    const ReviewedPosition position = reviewed();
    const nlohmann::json putBack = nlohmann::json::array(
        {{{"command", "moveWindow"},
          {"window", 10},
          {"frame", {{"x", original.x}, {"y", original.y}, {"width", original.width}, {"height", original.height}}}}});
    // The position's settability is read once the desktop was found as reviewed.
    change([&](sim::SimState& state) { SimScenario::addFault(state, "axAttributeSettable", sim::FaultEffect::mutate, putBack); });
    ASSERT_EQ(failureOf(correct(position)), std::nullopt);

    EXPECT_EQ(frameOf(10), original);
    EXPECT_TRUE(frame10().restored);
    const DesktopVisitLedger visits = DesktopVisitJournal::decode(readAll(run() / DesktopVisitJournal::kCorrectionVisits));
    EXPECT_EQ(visits.frameRestores, (std::map<platform::Uuid, bool>{{position.frameID, true}}));
    EXPECT_FALSE(simulatedMac().read().hasFault("axAttributeSettable")) << "the window moved between the checks and the write";
}

}  // namespace
