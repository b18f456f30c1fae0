#include <gtest/gtest.h>

#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/journal/RunRetirementCheck.h"
#include "native/SpacesRuntime/visits/DesktopVisitJournal.h"
#include "tests/spaces/allocation/AllocationSessionTest.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

using Case = NativeSpaceFailure::Case;

// The local user reviewed Editor's five windows on display 1's one desktop
// (two new desktops are needed for them) and allows some new desktops.
class ReviewedPlanTest : public AllocationSessionTest {
protected:
    void SetUp() override {
        AllocationSessionTest::SetUp();
        review();
    }

    void review() {
        std::set<Window> windows;
        for (uint32_t number : app.windows) windows.insert(app.window(number));
        auto [snapshot, frames] = session->localRestorationObservation(windows);
        reviewed = LocalReviewedDesktopAdmission{std::move(snapshot), std::move(windows), 0};
        reviewedFrames = std::move(frames);
    }
    std::optional<NativeSpaceFailure> arrangeReviewed(int64_t creates) {
        LocalReviewedDesktopAdmission plan = reviewed;
        plan.authorisedCreates = creates;
        return failureOf(session->arrangeLocalReviewedPlan(1, plan, reviewedFrames, localAuthority()));
    }
    NativeSpacesSession::LocalAuthority localAuthority() {
        return [this] { return local; };
    }
    size_t presses() const {
        const auto& all = simulatedMac().read().missionControl.presses;
        return static_cast<size_t>(std::count(all.begin(), all.end(), "mc.spaces.add/1"));
    }
    bool journalEmpty() const {
        const DurableJournal journal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly());
        return journal.intents().empty() && journal.frameIntents().empty();
    }

    LocalReviewedDesktopAdmission reviewed;
    std::optional<std::map<Window, FrameBox>> reviewedFrames;
    std::optional<LocalSpaceAuthority> local = LocalSpaceAuthority{3, 5};
};

// The acceptance of the count: the second create is refused before it is
// journaled, and what the first did stays confirmed.
TEST_F(ReviewedPlanTest, APlanAllowingOneDesktopRefusesTheSecondCreateBeforeJournalingIt) {
    const auto failure = arrangeReviewed(1);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::capacity);
    EXPECT_STREQ(failure->what(), "The two-window layout could not fit or exceeded its finite operation bound.");

    const auto intents = storedIntents();
    ASSERT_EQ(intents.size(), 3u) << intents.dump();
    EXPECT_TRUE(intents[0].at("command").contains("create"));
    for (const auto& intent : intents) EXPECT_EQ(intent.at("phase"), "confirmed");
    EXPECT_EQ(presses(), 1u);
    EXPECT_EQ(desktops().size(), 2u);
    EXPECT_EQ(spacesOf(50), std::set<uint64_t>{app.desktop});
    EXPECT_FALSE(session->awaitingReview());

    // The plan ended with the call: the next arrangement counts against nothing.
    ASSERT_EQ(failureOf(session->arrangeLocal(1, localAuthority())), std::nullopt);
    EXPECT_EQ(presses(), 2u);
    EXPECT_EQ(desktops().size(), 3u);
}

TEST_F(ReviewedPlanTest, ACountOutsideZeroToTwentyFourIsRefusedWithoutTouchingTheSession) {
    for (const int64_t count : {int64_t{-1}, int64_t{25}}) {
        const auto failure = arrangeReviewed(count);
        ASSERT_TRUE(failure.has_value()) << count;
        EXPECT_EQ(failure->value(), Case::cancelled) << count;
        EXPECT_STREQ(failure->what(), "Desktop arrangement yielded to input or a changed operation.");
    }
    EXPECT_TRUE(journalEmpty());
    EXPECT_EQ(presses(), 0u);

    ASSERT_EQ(arrangeReviewed(24), std::nullopt);
    EXPECT_EQ(desktops().size(), 3u);
    EXPECT_EQ(storedIntents().size(), 5u);
    EXPECT_EQ(DurableJournal(run(), JournalOpening::existingOnly, RunRetirementCheck::readOnly()).frameIntents().size(), 5u);
}

// Every refusal of the reviewed state comes before any effect. Count 0 lets
// a plan that passes the frame check reach the create check instead.
TEST_F(ReviewedPlanTest, TheReviewedDesktopWindowsAndFramesAreCheckedBeforeAnyEffect) {
    const Window ten = app.window(10), fifty = app.window(50);
    struct Variant {
        const char* name;
        std::function<void(LocalReviewedDesktopAdmission&, std::optional<std::map<Window, FrameBox>>&)> edit;
        std::optional<Case> failure;  // a NativeSpaceFailure; none: JournalError::invalidProof
    };
    const std::vector<Variant> variants{
        {"frames not reviewed", [](auto&, auto& frames) { frames.reset(); }, Case::capacity},
        {"a frame 2.9 points off", [&](auto&, auto& frames) { frames->at(ten).x += 2.9; }, Case::capacity},
        {"a frame 3 points off", [&](auto&, auto& frames) { frames->at(ten).x += 3.0; }, Case::identityChanged},
        {"a frame missing", [&](auto&, auto& frames) { frames->erase(ten); }, std::nullopt},
        {"a frame too many",
         [&](auto&, auto& frames) {
             frames->emplace(Window{99, 1, 1}, FrameBox{0, 0, 10, 10});
         },
         std::nullopt},
        {"a window the review did not see", [&](auto& plan, auto&) { plan.snapshot.membership.erase(fifty); },
         Case::identityChanged},
        {"another window set", [&](auto& plan, auto&) { plan.windows.erase(fifty); }, Case::identityChanged},
    };
    const LocalReviewedDesktopAdmission original = reviewed;
    const auto originalFrames = reviewedFrames;
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.name);
        reviewed = original;
        reviewedFrames = originalFrames;
        variant.edit(reviewed, reviewedFrames);
        if (variant.failure) {
            const auto failure = arrangeReviewed(0);
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->value(), *variant.failure);
        } else {
            EXPECT_EQ(journalErrorOf([&] { arrangeReviewed(0); }), JournalError::Case::invalidProof);
        }
        EXPECT_TRUE(journalEmpty());
        EXPECT_EQ(presses(), 0u);
        EXPECT_FALSE(session->awaitingReview());
    }
}

TEST_F(ReviewedPlanTest, WithoutALocalAuthorityNothingStartsAndThePlanIsForgotten) {
    local.reset();
    EXPECT_EQ(arrangeReviewed(5)->value(), Case::cancelled);
    EXPECT_EQ(failureOf(session->arrangeLocal(1, localAuthority()))->value(), Case::cancelled);
    EXPECT_TRUE(journalEmpty());
    EXPECT_FALSE(std::filesystem::exists(run() / DesktopVisitJournal::kCensusVisits));

    // Refused as "another plan runs" it would be `cancelled` again; forgotten,
    // it runs up to the create its count does not allow.
    local = LocalSpaceAuthority{3, 5};
    EXPECT_EQ(arrangeReviewed(0)->value(), Case::capacity);
}

// The count runs over the whole arrangement: a singleton desktop the tiling
// needs is counted against the same plan as the allocation's.
TEST_F(ReviewedPlanTest, TheTilingsSingletonDesktopsCountAgainstThePlan) {
    for (const int64_t count : {int64_t{1}, int64_t{2}}) {
        SCOPED_TRACE(count);
        rebuild({10, 20, 30});
        change([](sim::SimState& state) {
            for (auto& window : state.windows) {
                if (window.number != 20) continue;
                window.sizeSettable = false;  // too wide for half the display: it needs a desktop of its own
                window.frame = {200, 80, 900, 500};
            }
        });
        review();
        const size_t earlier = presses();
        const auto failure = arrangeReviewed(count);
        if (count == 1) {
            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->value(), Case::capacity);
            EXPECT_EQ(presses() - earlier, 1u);
            EXPECT_TRUE(session->awaitingReview());
            EXPECT_TRUE(session->allDesktopFitRestored());
        } else {
            ASSERT_EQ(failure, std::nullopt);
            EXPECT_EQ(presses() - earlier, 2u);
            EXPECT_EQ(spacesOf(20), std::set<uint64_t>{desktops()[2]});
        }
    }
}

TEST_F(ReviewedPlanTest, ASecondPlanWhileOneRunsIsRefusedAndTheFirstKeepsItsOwn) {
    std::optional<Case> second;
    const auto firstsAuthority = [&]() -> std::optional<LocalSpaceAuthority> {
        if (!second) {
            LocalReviewedDesktopAdmission other = reviewed;
            other.authorisedCreates = 24;
            std::exception_ptr error;
            auto attempt = detail::capture(session->arrangeLocalReviewedPlan(1, other, std::nullopt, localAuthority()), &error);
            second = Case::unknown;
            try {
                if (error) std::rethrow_exception(error);
            } catch (const NativeSpaceFailure& failure) {
                second = failure.value();
            }
        }
        return local;
    };
    const auto failure = failureOf(session->arrangeLocalReviewedPlan(
        1,
        [&] {
            LocalReviewedDesktopAdmission plan = reviewed;
            plan.authorisedCreates = 1;
            return plan;
        }(),
        reviewedFrames, firstsAuthority));
    EXPECT_EQ(second, std::optional<Case>(Case::cancelled));
    // The first plan still allowed one desktop only.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->value(), Case::capacity);
    EXPECT_EQ(presses(), 1u);
}

}  // namespace
