#include <optional>

#include <gtest/gtest.h>

#include "native/App/media/FeedbackRate.h"
#include "native/App/media/FrameRates.h"
#include "native/App/media/NetworkRateControl.h"

using namespace vantoro;

namespace {

TEST(FrameRates, ChooseSnapsTheSmallestCapAndAlignsItWithTheRefresh) {
    struct Case {
        int64_t viewer, network, display;
        std::optional<int64_t> refresh;
        int64_t expected;
    };
    const Case cases[] = {
        {120, 60, 120, std::nullopt, 60},
        {120, 120, 120, 60, 60},
        {90, 120, 120, std::nullopt, 60},   // 90 is on the ladder but not a divisor of 120 Hz
        {45, 120, 60, std::nullopt, 30},
        {120, 120, 144, std::nullopt, 120}, // 144 Hz is not an alignment refresh
        {25, 120, 60, std::nullopt, 20},
        {120, 120, 0, std::nullopt, 15},
        {120, 120, 15, 120, 15},
        {10, 120, 60, std::nullopt, 15},    // below the ladder snaps to its floor
        {90, 120, 100, std::nullopt, 90},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FrameRates::choose(c.viewer, c.network, c.display, c.refresh), c.expected)
            << c.viewer << " " << c.network << " " << c.display;
    }
}

TEST(FrameRates, CadenceKeepsOnlyRatesThatDivideTheRefresh) {
    struct Case {
        int64_t rate, refresh, expected;
    };
    const Case cases[] = {
        {90, 120, 60}, {45, 60, 30}, {120, 60, 60}, {60, 144, 60}, {14, 60, 15}, {45, 30, 30},
        {29, 30, 15},  {119, 120, 60}, {59, 60, 30}, {29, 60, 20}, {19, 60, 15}, {7, 144, 7},
    };
    for (const auto& c : cases) EXPECT_EQ(FrameRates::cadence(c.rate, c.refresh), c.expected) << c.rate << "@" << c.refresh;
}

TEST(FeedbackRate, PathSetsTheBaseOnceThenOnlyClampsOnChanges) {
    FeedbackRate feedback;
    feedback.path(true);
    EXPECT_EQ(feedback.rate, 40'000'000);
    feedback.path(false);
    EXPECT_EQ(feedback.rate, 16'000'000);
    feedback.rate = 12'000'000;
    feedback.path(false);
    EXPECT_EQ(feedback.rate, 12'000'000) << "the same path again changes nothing";
    feedback.path(true);
    EXPECT_EQ(feedback.rate, 40'000'000);

    FeedbackRate relayedFirst;
    relayedFirst.path(false);
    EXPECT_EQ(relayedFirst.rate, 16'000'000);
    EXPECT_TRUE(relayedFirst.known);
}

TEST(FeedbackRate, LocalReportsClimbToTheCeilingAndFallOnHeavyTrouble) {
    FeedbackRate feedback;
    feedback.path(true);
    for (int64_t expected : {60'000'000, 90'000'000, 120'000'000, 120'000'000}) {
        feedback.report(0, 10, 30, 5, 1);
        EXPECT_EQ(feedback.rate, expected);
    }
    struct Case {
        int64_t loss, queue, decoded, before, after;
    };
    const Case cases[] = {
        {20, 120, 1, 10'000'000, 7'000'000},   // heavy: queue and loss together
        {0, 250, 1, 10'000'000, 7'000'000},    // heavy: queue alone
        {100, 0, 1, 1'200'000, 1'000'000},     // heavy, held at the floor
        {3, 60, 1, 10'000'000, 12'500'000},    // light
        {6, 60, 1, 10'000'000, 10'000'000},    // neither
        {0, 10, 0, 10'000'000, 10'000'000},    // nothing decoded
        {0, -1, 1, 10'000'000, 10'000'000},    // no queue reading
    };
    for (const auto& c : cases) {
        feedback.rate = c.before;
        feedback.report(c.loss, c.queue, -1, c.decoded, 2);
        EXPECT_EQ(feedback.rate, c.after) << c.loss << "/" << c.queue;
        EXPECT_EQ(feedback.heardAt, 2);
        EXPECT_FALSE(feedback.cutAt) << "the local path never cuts";
    }
}

TEST(FeedbackRate, RelayedLossCutsToTheFloorAndRemembersWhereTroubleBegan) {
    FeedbackRate feedback;
    feedback.path(false);
    feedback.report(0, 0, 40, 5, 1);
    EXPECT_EQ(feedback.rate, 20'000'000);
    feedback.report(250, 0, 40, 5, 2);
    EXPECT_EQ(feedback.rate, 8'000'000);
    EXPECT_EQ(feedback.troubleAt, 20'000'000);
    EXPECT_FALSE(feedback.climbing);
    EXPECT_EQ(feedback.cutAt, 2);
    feedback.rate = 20'000'000;
    feedback.report(150, 0, 40, 5, 3);
    EXPECT_EQ(feedback.rate, 10'000'000);
    EXPECT_EQ(feedback.troubleAt, 20'000'000) << "a second cut without a climb keeps the first trouble";
    feedback.rate = 20'000'000;
    feedback.report(0, 0, 40, 0, 4);
    EXPECT_EQ(feedback.rate, 10'000'000) << "nothing decoded halves";
    feedback.report(50, 0, 40, 5, 5);
    EXPECT_EQ(feedback.rate, 10'000'000) << "moderate loss holds";
}

TEST(FeedbackRate, OnlyTheSecondHighDelayReportCuts) {
    FeedbackRate feedback;
    feedback.path(false);
    feedback.report(0, 0, 40, 5, 1);
    feedback.report(0, 0, 40, 5, 2);
    EXPECT_EQ(feedback.rate, 25'000'000);
    feedback.report(0, 0, 150, 5, 3);
    EXPECT_EQ(feedback.highRtt, 1);
    EXPECT_EQ(feedback.rate, 31'250'000) << "a single high-delay report still grows";
    feedback.report(0, 0, 150, 5, 4);
    EXPECT_EQ(feedback.rate, 23'437'500);
    EXPECT_EQ(feedback.highRtt, 0);
    EXPECT_EQ(feedback.baseRtt, 40);
    feedback.report(0, 0, -1, 5, 5);
    EXPECT_EQ(feedback.baseRtt, 40) << "a report without a round-trip time keeps the base";
}

TEST(FeedbackRate, GrowthIsGentleNearRecentTrouble) {
    FeedbackRate feedback;
    feedback.path(false);
    feedback.rate = 20'000'000;
    feedback.troubleAt = 24'000'000;
    feedback.cutAt = 100;
    FeedbackRate later = feedback;
    feedback.report(0, 0, 40, 5, 110);
    EXPECT_EQ(feedback.rate, 21'000'000);
    later.report(0, 0, 40, 5, 130);
    EXPECT_EQ(later.rate, 25'000'000);
    FeedbackRate never = feedback;
    never.cutAt.reset();
    never.rate = 20'000'000;
    never.report(0, 0, 40, 5, 5);
    EXPECT_EQ(never.rate, 25'000'000) << "without a cut growth is never gentle";
    never.rate = 30'000'000;
    never.report(0, 0, 40, 5, 6);
    EXPECT_EQ(never.rate, 32'000'000) << "relayed ceiling";
}

TEST(FeedbackRate, SilenceCutsOnlyARelayedPathHeardBefore) {
    FeedbackRate local;
    local.path(true);
    local.report(0, 10, 30, 1, 0);
    EXPECT_FALSE(local.check(10));

    FeedbackRate relayed;
    relayed.path(false);
    EXPECT_FALSE(relayed.check(10)) << "nothing heard yet";
    relayed.report(0, 0, 40, 5, 0);  // 20 Mbit/s
    EXPECT_FALSE(relayed.check(2.9));
    EXPECT_TRUE(relayed.check(3));
    EXPECT_EQ(relayed.rate, 14'000'000);
    EXPECT_FALSE(relayed.check(4.9)) << "within 2 seconds of the last cut";
    EXPECT_TRUE(relayed.check(5));
    EXPECT_EQ(relayed.rate, 9'800'000);
    EXPECT_TRUE(relayed.check(7));
    EXPECT_EQ(relayed.rate, 8'000'000);
    EXPECT_FALSE(relayed.check(9)) << "a cut at the floor changes nothing";
    EXPECT_EQ(relayed.cutAt, 9) << "but is still recorded";
}

TEST(NetworkRateControl, TwoOverBudgetObservationsStepBelowTheRateInForce) {
    NetworkRateControl control;
    EXPECT_FALSE(control.observe(9'000'000, 8'000'000, 60, 0));
    EXPECT_TRUE(control.observe(9'000'000, 8'000'000, 60, 1));
    EXPECT_EQ(control.cap, 45);
    EXPECT_EQ(control.over, 0);
    EXPECT_FALSE(control.observe(9'000'000, 8'000'000, 60, 2));
    EXPECT_FALSE(control.observe(9'000'000, 8'000'000, 60, 3)) << "45 is not below the cap 45";
    EXPECT_FALSE(control.observe(9'000'000, 0, 60, 4));
    EXPECT_FALSE(control.observe(-1, 8'000'000, 60, 4));
    EXPECT_EQ(control, (NetworkRateControl{45, 0, std::nullopt}));
    NetworkRateControl floor{20, 1, std::nullopt};
    EXPECT_TRUE(floor.observe(9'000'000, 8'000'000, 15, 0));
    EXPECT_EQ(floor.cap, 15);
}

TEST(NetworkRateControl, AmpleHeadroomRaisesTheCapEveryFourSeconds) {
    NetworkRateControl control{45, 0, std::nullopt};
    EXPECT_FALSE(control.observe(2'000'000, 8'000'000, 45, 10));
    EXPECT_FALSE(control.observe(2'000'000, 8'000'000, 45, 13));
    EXPECT_TRUE(control.observe(2'000'000, 8'000'000, 45, 14));
    EXPECT_EQ(control.cap, 60);
    EXPECT_FALSE(control.observe(2'000'000, 8'000'000, 60, 17.9));
    EXPECT_TRUE(control.observe(2'000'000, 8'000'000, 60, 18));
    EXPECT_EQ(control.cap, 90);
    EXPECT_FALSE(control.observe(6'000'000, 8'000'000, 90, 19)) << "little headroom";
    EXPECT_FALSE(control.clearSince);
    NetworkRateControl top;
    EXPECT_FALSE(top.observe(1, 8'000'000, 120, 0));
    EXPECT_FALSE(top.clearSince);
}

}  // namespace
