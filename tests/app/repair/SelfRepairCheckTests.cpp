#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/repair/SelfRepairCheck.h"

namespace vantoro::testing {
namespace {

using Verdict = SelfRepairCheck::Verdict;

// One tick as the watchdog sees it; `scans` counts the held record scans.
struct Tick {
    bool busy = false;
    bool stopFailure = false;
    bool privateDisplay = false;
    bool records = false;
};

std::vector<Verdict> run(SelfRepairCheck& check, const std::vector<Tick>& ticks, int* scans = nullptr) {
    std::vector<Verdict> verdicts;
    for (const auto& tick : ticks) {
        verdicts.push_back(check.tick({tick.busy, tick.stopFailure, tick.privateDisplay, [&, tick] {
                                           if (scans) ++*scans;
                                           return tick.records;
                                       }}));
    }
    return verdicts;
}

TEST(SelfRepairCheckTest, AStopFailureOnTwoConsecutiveIdleTicksRelaunches) {
    SelfRepairCheck check;
    const Tick failed{false, true};
    EXPECT_EQ(run(check, {failed, {}, failed}), (std::vector<Verdict>{Verdict::wait, Verdict::wait, Verdict::wait}));
    EXPECT_EQ(check.failedStopChecks(), 1);
    EXPECT_EQ(run(check, {failed}), std::vector<Verdict>{Verdict::relaunch});

    SelfRepairCheck connected;
    const Tick busyFailed{true, true};
    EXPECT_EQ(run(connected, std::vector<Tick>(20, busyFailed)), std::vector<Verdict>(20, Verdict::wait));
    EXPECT_EQ(connected.failedStopChecks(), 0);
}

TEST(SelfRepairCheckTest, RecordsHeldOnThreeHeldChecksRelaunchAtTickFifteen) {
    SelfRepairCheck check;
    int scans = 0;
    const auto verdicts = run(check, std::vector<Tick>(15, Tick{false, false, false, true}), &scans);
    EXPECT_EQ(scans, 3) << "the disk is read on ticks 5, 10 and 15 only";
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), Verdict::relaunch), 1);
    EXPECT_EQ(verdicts.back(), Verdict::relaunch);
    EXPECT_EQ(check.heldChecks(), 3);
}

TEST(SelfRepairCheckTest, AClearCheckOrABusyFifthTickStartsTheCountAgain) {
    SelfRepairCheck check;
    const Tick held{false, false, false, true};
    run(check, std::vector<Tick>(10, held));
    EXPECT_EQ(check.heldChecks(), 2);
    run(check, {held, held, held, Tick{true}, held});
    EXPECT_EQ(check.heldChecks(), 3) << "a busy tick between checks changes nothing";
    run(check, {held, held, held, held, Tick{true}});
    EXPECT_EQ(check.heldChecks(), 0);
    run(check, std::vector<Tick>(10, held));
    run(check, std::vector<Tick>(5, Tick{}));
    EXPECT_EQ(check.heldChecks(), 0);
}

TEST(SelfRepairCheckTest, APrivateDisplayCountsAsHeldWithoutReadingTheDisk) {
    SelfRepairCheck check;
    int scans = 0;
    const auto verdicts = run(check, std::vector<Tick>(15, Tick{false, false, true, false}), &scans);
    EXPECT_EQ(scans, 0);
    EXPECT_EQ(verdicts.back(), Verdict::relaunch);
}

TEST(SelfRepairCheckTest, RecordsKeptHeldAfterARelaunchNeverRelaunchAgain) {
    SelfRepairCheck check;
    check.keepRecordsHeld();
    const auto verdicts = run(check, std::vector<Tick>(60, Tick{false, false, false, true}));
    EXPECT_EQ(std::count(verdicts.begin(), verdicts.end(), Verdict::relaunch), 0);
    EXPECT_EQ(check.heldChecks(), 12);
    // A stop failure still relaunches.
    EXPECT_EQ(run(check, {Tick{false, true}, Tick{false, true}}).back(), Verdict::relaunch);
}

}  // namespace
}  // namespace vantoro::testing
