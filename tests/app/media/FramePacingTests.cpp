#include <optional>

#include <gtest/gtest.h>

#include "native/App/media/BudgetCadence.h"
#include "native/App/media/ByteBudget.h"
#include "native/App/media/HighRateGuard.h"
#include "native/App/media/MotionQuality.h"
#include "native/App/media/VideoFrameGate.h"

using namespace vantoro;

namespace {

// Notes `frames` frames evenly over [start, start + seconds), the first
// `busyFrames` of them with a busy encoder; true when any of them fires.
bool noteFrames(HighRateGuard& guard, int frames, int busyFrames, double start, double seconds, int64_t fps) {
    bool fired = false;
    for (int index = 0; index < frames; ++index) {
        fired |= guard.note(index < busyFrames, fps, start + seconds * index / frames);
    }
    return fired;
}

TEST(HighRateGuard, FiresWhenMoreThanAQuarterOfAThreeSecondWindowMetABusyEncoder) {
    HighRateGuard quarter;
    EXPECT_FALSE(noteFrames(quarter, 360, 90, 0, 3, 120));
    EXPECT_FALSE(quarter.note(false, 120, 3.0)) << "90 of 360 is not more than a quarter";
    EXPECT_EQ(quarter.total, 1) << "the window restarted";

    HighRateGuard overloaded;
    EXPECT_FALSE(noteFrames(overloaded, 360, 91, 0, 3, 120));
    EXPECT_TRUE(overloaded.note(false, 120, 3.0));
    EXPECT_TRUE(overloaded.tripped);
    EXPECT_FALSE(overloaded.note(true, 120, 3.1)) << "a tripped guard stays quiet until reset";
    EXPECT_FALSE(overloaded.start);

    HighRateGuard sixty;
    EXPECT_FALSE(noteFrames(sixty, 600, 600, 0, 10, 60));
    EXPECT_FALSE(sixty.start) << "at 60 frames per second or less the guard does not count";

    HighRateGuard few;
    EXPECT_FALSE(noteFrames(few, 59, 59, 0, 3, 120));
    EXPECT_FALSE(few.note(true, 120, 3.0)) << "fewer than 60 frames never fire";
}

TEST(VideoFrameGate, SpacesFramesByTheIntervalAndRestartsAfterALateFrame) {
    VideoFrameGate gate;
    EXPECT_TRUE(gate.pass(0.000, 30));
    EXPECT_DOUBLE_EQ(*gate.nextSlot, 1.0 / 30);
    EXPECT_FALSE(gate.pass(0.010, 30));
    EXPECT_DOUBLE_EQ(*gate.nextSlot, 1.0 / 30);
    EXPECT_TRUE(gate.pass(0.020, 30)) << "up to half an interval early";
    EXPECT_DOUBLE_EQ(*gate.nextSlot, 2.0 / 30);
    EXPECT_TRUE(gate.pass(0.110, 30));
    EXPECT_DOUBLE_EQ(*gate.nextSlot, 0.110 + 1.0 / 30);
    EXPECT_FALSE(gate.pass(0.134, 60)) << "half of the new, shorter interval early is too early";
    EXPECT_TRUE(gate.pass(0.136, 60)) << "a new rate spaces from the old slot";
    EXPECT_DOUBLE_EQ(*gate.nextSlot, 0.110 + 1.0 / 30 + 1.0 / 60);
}

TEST(ByteBudget, RefillsAQuarterSecondAndChargesProducedBytes) {
    ByteBudget budget;
    budget.decide(8'000'000, 0, 0, 10.0);
    EXPECT_DOUBLE_EQ(budget.credit, 2'000'000);
    EXPECT_FALSE(budget.exhausted());
    budget.decide(8'000'000, 300'000, 0, 10.125);
    EXPECT_DOUBLE_EQ(budget.credit, -400'000) << "capped at 2,000,000, then 2,400,000 charged";
    EXPECT_TRUE(budget.exhausted());
    budget.decide(8'000'000, 300'000, 0, 10.25);
    EXPECT_DOUBLE_EQ(budget.credit, 600'000);
    budget.decide(8'000'000, 300'000, 0, 9.0);
    EXPECT_DOUBLE_EQ(budget.credit, 600'000) << "time running backwards refills nothing";
    EXPECT_EQ(budget.last, 9.0);
}

TEST(ByteBudget, KeyFrameBytesAreChargedOnlyDownToATenthOfASecondOfDebt) {
    ByteBudget budget;
    budget.decide(8'000'000, 0, 0, 0);
    budget.decide(8'000'000, 400'000, 400'000, 0);
    EXPECT_DOUBLE_EQ(budget.credit, -800'000);
    ByteBudget mixed;
    mixed.decide(8'000'000, 0, 0, 0);
    mixed.decide(8'000'000, 150'000, 100'000, 0);  // 50,000 ordinary bytes, 100,000 key-frame bytes
    EXPECT_DOUBLE_EQ(mixed.credit, 2'000'000 - 400'000 - 800'000);
    ByteBudget indebted;
    indebted.decide(8'000'000, 0, 0, 0);
    indebted.credit = -1'000'000;
    indebted.decide(8'000'000, 100'000, 100'000, 0);
    EXPECT_DOUBLE_EQ(indebted.credit, -1'000'000) << "key-frame charging never raises the credit";
    ByteBudget restarted;
    restarted.decide(8'000'000, 500'000, 0, 0);
    restarted.decide(8'000'000, 100, 0, 0);
    EXPECT_DOUBLE_EQ(restarted.credit, 2'000'000) << "a total below the last one charges nothing";
    EXPECT_EQ(restarted.produced, 100);
}

// Runs one 2-second window of `decisions` budget decisions at `fps`, of which
// the first `drops` left no credit, and one closing decision with `credit`.
std::optional<int64_t> window(BudgetCadence& cadence, int decisions, int drops, int64_t fps, double start,
                              double closingCredit = 1) {
    for (int index = 0; index < decisions - 1; ++index) {
        EXPECT_FALSE(cadence.note(index < drops ? 0 : 1, fps, 60, start + 2.0 * index / decisions));
    }
    return cadence.note(closingCredit, fps, 60, start + 2.0);
}

TEST(BudgetCadence, MoreThanATenthOfDropsLowersTheCapOneCadenceStep) {
    BudgetCadence sixDrops;
    EXPECT_EQ(window(sixDrops, 60, 6, 60, 0), std::nullopt);
    EXPECT_EQ(sixDrops.cap, 120);
    BudgetCadence sevenDrops;
    EXPECT_EQ(window(sevenDrops, 60, 7, 60, 0), 30);
    EXPECT_EQ(sevenDrops.paced, 0);
    EXPECT_EQ(sevenDrops.skipped, 0);
    EXPECT_EQ(window(sevenDrops, 60, 7, 30, 2), 20) << "below a cap of 30 while 30 is in force";
    EXPECT_EQ(window(sevenDrops, 60, 7, 20, 4), 15);
    EXPECT_EQ(window(sevenDrops, 60, 7, 15, 6), std::nullopt) << "15 is the floor";
}

TEST(BudgetCadence, SixSecondsOfCreditDoubleTheCapUpTo120) {
    BudgetCadence cadence;
    cadence.cap = 30;
    EXPECT_EQ(window(cadence, 60, 0, 30, 0), std::nullopt);
    EXPECT_EQ(window(cadence, 60, 0, 30, 2), std::nullopt);
    EXPECT_EQ(window(cadence, 60, 0, 30, 4), 60) << "6 seconds after the credit turned positive";
    EXPECT_EQ(window(cadence, 60, 0, 60, 6), std::nullopt);
    EXPECT_EQ(window(cadence, 60, 0, 60, 8), std::nullopt);
    EXPECT_EQ(window(cadence, 60, 0, 60, 10), 120);
    EXPECT_EQ(window(cadence, 60, 0, 120, 12), std::nullopt);
    EXPECT_EQ(window(cadence, 60, 0, 120, 20), std::nullopt);
    EXPECT_EQ(cadence.cap, 120);

    BudgetCadence interrupted;
    interrupted.cap = 30;
    window(interrupted, 60, 0, 30, 0);
    window(interrupted, 60, 1, 30, 2);  // one drop restarts the clear run
    EXPECT_EQ(window(interrupted, 60, 0, 30, 4), std::nullopt);
    EXPECT_EQ(window(interrupted, 60, 0, 30, 6), std::nullopt);
    EXPECT_EQ(window(interrupted, 60, 0, 30, 8), 60);
}

TEST(MotionQuality, TwoOversizedNonKeyFramesInARowRelaxTheCap) {
    MotionQuality motion;
    motion.lastChange = 4.0;
    EXPECT_EQ(motion.encoded(2'001, 1'000, false), std::nullopt);
    EXPECT_EQ(motion.encoded(50'000, 1'000, true), std::nullopt) << "a key frame is not counted";
    EXPECT_EQ(motion.oversized, 1);
    EXPECT_EQ(motion.encoded(2'001, 1'000, false), MotionQuality::relaxedQP);
    EXPECT_TRUE(motion.relaxed);
    EXPECT_EQ(motion.relaxedAt, 4.0);
    EXPECT_EQ(motion.encoded(9'000, 1'000, false), std::nullopt) << "already relaxed";

    MotionQuality interrupted;
    interrupted.encoded(2'001, 1'000, false);
    interrupted.encoded(2'000, 1'000, false);  // exactly twice the budget is not oversized
    EXPECT_EQ(interrupted.oversized, 0);
    EXPECT_EQ(interrupted.encoded(2'001, 1'000, false), std::nullopt);
    EXPECT_EQ(interrupted.encoded(2'001, 0, false), std::nullopt) << "no budget, no rule";
    EXPECT_EQ(interrupted.oversized, 1);
}

TEST(MotionQuality, StillScreenRestoresSharpQualityOnceAfterBothDelays) {
    MotionQuality motion;
    motion.lastChange = 1.0;
    motion.encoded(9'000, 1'000, false);
    motion.encoded(9'000, 1'000, false);
    ASSERT_TRUE(motion.relaxed);
    EXPECT_FALSE(motion.restore(2.0)) << "still, but only 1.0 s after the change current at the relax";
    motion.lastChange = 2.0;  // the picture moved again
    EXPECT_FALSE(motion.restore(2.59));
    EXPECT_TRUE(motion.restore(2.625));
    EXPECT_EQ(motion.restoredAt, 2.625);
    EXPECT_FALSE(motion.relaxed);
    EXPECT_FALSE(motion.restore(5.0)) << "only once";

    MotionQuality held;
    held.lastChange = 0.0;
    held.encoded(9'000, 1'000, false);
    held.encoded(9'000, 1'000, false);
    held.holdUntil = 10;
    EXPECT_FALSE(held.restore(9.5));
    EXPECT_TRUE(held.restore(10));
}

}  // namespace
