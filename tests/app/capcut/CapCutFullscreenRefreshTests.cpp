#include <gtest/gtest.h>

#include "tests/app/capcut/CapCutMac.h"

namespace vantoro::testing {
namespace {

using Case = CapCutRefreshFailure::Case;
using Files = std::vector<std::string>;

class CapCutRefreshTest : public CapCutMacTest {
protected:
    // CapCut in full screen, taken out before the display change and back in after it.
    void adaptFullScreenCapCut() {
        answerFullScreen(sim::FullScreenWrites::follow);
        enterFullScreenBefore();
        startRefresh();
        ASSERT_EQ(drive(refresh().prepare(valid, pause())), std::nullopt);
        ASSERT_EQ(drive(refresh().enterAdapted(std::nullopt, valid, pause())), std::nullopt);
    }
};

TEST_F(CapCutRefreshTest, AFullScreenCapCutLeavesAndReturnsAroundTheDisplayChangeAndEveryStepIsRecordedFirst) {
    answerFullScreen(sim::FullScreenWrites::follow);
    enterFullScreenBefore();
    startRefresh();
    EXPECT_TRUE(refresh().target().originalFullscreen());

    ASSERT_EQ(drive(refresh().prepare(valid, pause())), std::nullopt);
    EXPECT_EQ(files(), (Files{"01-prepared.json", "02-exit-armed.json", "03-exit-observed.json"}));
    EXPECT_EQ(recorded("01-prepared.json")["fullscreen"], true);
    EXPECT_FALSE(window().fullscreen);
    EXPECT_EQ(window().frame, kFrame);
    EXPECT_FALSE(refresh().uncertain());

    ASSERT_EQ(drive(refresh().enterAdapted(std::nullopt, valid, pause())), std::nullopt);
    EXPECT_EQ(files().size(), 5u);
    EXPECT_EQ(files()[3], "04-enter-armed.json");
    EXPECT_EQ(files()[4], "05-enter-observed.json");
    EXPECT_TRUE(refresh().entered());
    EXPECT_EQ(refreshFailureOf([&] { refresh().requireAdaptedWindow(); }), std::nullopt);

    ASSERT_EQ(drive(refresh().leaveBeforeDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_TRUE(refresh().leftByUs());
    EXPECT_FALSE(window().fullscreen);
    ASSERT_EQ(drive(refresh().finishAfterDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(files(), (Files{"01-prepared.json", "02-exit-armed.json", "03-exit-observed.json", "04-enter-armed.json",
                              "05-enter-observed.json", "06-leave-armed.json", "07-leave-observed.json",
                              "08-restore-fullscreen-armed.json", "09-restore-fullscreen-observed.json", "complete.json"}));
    EXPECT_EQ(recorded("complete.json")["fullscreen"], true);
    EXPECT_TRUE(window().fullscreen);
    EXPECT_TRUE(refresh().finished());
    EXPECT_EQ(requests(), 4u);
    EXPECT_NO_THROW(CapCutRefreshJournal::requireNoPending());
}

TEST_F(CapCutRefreshTest, AnExitCapCutIgnoresIsHeldAfterItsBudgetAndNeverAskedAgain) {
    enterFullScreenBefore();
    answerFullScreen(sim::FullScreenWrites::ignore);
    startRefresh();
    const uint64_t before = requests();
    const double start = clock().uptimeSeconds();

    EXPECT_EQ(drive(refresh().prepare(valid, pause())), Case::held);
    EXPECT_NEAR(clock().uptimeSeconds() - start, 8.0, 0.5);
    EXPECT_EQ(files(), (Files{"01-prepared.json", "02-exit-armed.json"}));
    EXPECT_EQ(requests(), before + 1);
    EXPECT_TRUE(refresh().uncertain());
    EXPECT_TRUE(refresh().canObservePreDisplayExit());
    EXPECT_FALSE(refresh().canReconcileCleanup());
    EXPECT_EQ(refresh().lastDispatchSucceeded(), true);

    EXPECT_EQ(drive(refresh().leaveBeforeDisplayRestore(valid, pause())), Case::held);
    EXPECT_EQ(requests(), before + 1);
    EXPECT_EQ(files().size(), 2u);
    EXPECT_EQ(refresh().diagnosticFields().at("capcutPendingDesired"), 0);
    EXPECT_THROW(CapCutRefreshJournal::requireNoPending(), CapCutRefreshFailure);
}

TEST_F(CapCutRefreshTest, ARefusedExitIsHeldWithItsDispatchReportedAsFailed) {
    enterFullScreenBefore();
    answerFullScreen(sim::FullScreenWrites::refuse);
    startRefresh();
    EXPECT_EQ(drive(refresh().prepare(valid, pause())), Case::held);
    EXPECT_EQ(refresh().lastDispatchSucceeded(), false);
    EXPECT_EQ(refresh().diagnosticFields().at("capcutDispatchSucceeded"), 0);
    EXPECT_TRUE(window().fullscreen);
}

TEST_F(CapCutRefreshTest, CapCutQuittingWhileAdaptedIsRecordedAsTheOwnersAndTheRefreshCompletes) {
    adaptFullScreenCapCut();
    run({{"command", "endProcess"}, {"pid", pid_}});

    ASSERT_EQ(drive(refresh().leaveBeforeDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(files().back(), "06-owner-windowed.json");
    EXPECT_EQ(recorded("06-owner-windowed.json")["fullscreen"], false);
    ASSERT_EQ(drive(refresh().finishAfterDisplayRestore(valid, pause())), std::nullopt);
    const Files ended = files();
    ASSERT_EQ(ended.size(), 8u);
    EXPECT_EQ(ended[6], "07-owner-windowed.json");
    EXPECT_EQ(ended[7], "complete.json");
    EXPECT_EQ(recorded("complete.json")["fullscreen"], false);
    EXPECT_TRUE(refresh().ownerChanged());
}

TEST_F(CapCutRefreshTest, TheOwnerSwitchingToAnotherSpaceIsRecordedAndNothingIsLeftOrRestored) {
    adaptFullScreenCapCut();
    const uint64_t before = requests();
    run({{"command", "setCurrentSpace"}, {"display", 1}, {"space", desktop_}});

    ASSERT_EQ(drive(refresh().leaveBeforeDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(files().back(), "06-owner-navigated.json");
    EXPECT_EQ(recorded("06-owner-navigated.json")["fullscreen"], true);
    ASSERT_EQ(drive(refresh().finishAfterDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(files().back(), "complete.json");
    EXPECT_EQ(files().size(), 7u);
    EXPECT_EQ(recorded("complete.json")["fullscreen"], true);
    EXPECT_EQ(requests(), before);
}

TEST_F(CapCutRefreshTest, AWindowedCapCutIsOnlyRecordedAsPrepared) {
    startRefresh();
    ASSERT_EQ(drive(refresh().prepare(valid, pause())), std::nullopt);
    EXPECT_EQ(files(), Files{"01-prepared.json"});
    EXPECT_EQ(recorded("01-prepared.json")["fullscreen"], false);
    EXPECT_EQ(requests(), 0u);
}

TEST_F(CapCutRefreshTest, ACapCutNoLongerInFrontChangesThePreparationBeforeAnythingIsRecorded) {
    enterFullScreenBefore();
    startRefresh();
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Other"); });
    run({{"command", "activateApp"}, {"pid", other}});
    EXPECT_EQ(drive(refresh().prepare(valid, pause())), Case::changed);
    EXPECT_TRUE(files().empty());
}

TEST_F(CapCutRefreshTest, AnArmingTheJournalRefusesIsNeverIssued) {
    enterFullScreenBefore();
    auto target = CapCutFullscreenRefresh::detect(1);
    ASSERT_TRUE(target);
    std::vector<std::string> phases;
    CapCutFullscreenRefresh refusing(std::move(*target), [&](const std::string& phase, std::optional<bool>) {
        if (phase == "exit-armed") throw CapCutRefreshFailure(Case::storage);
        phases.push_back(phase);
    });
    const uint64_t before = requests();
    EXPECT_EQ(drive(refusing.prepare(valid, pause())), Case::storage);
    EXPECT_EQ(phases, std::vector<std::string>{"prepared"});
    EXPECT_EQ(requests(), before);
    EXPECT_FALSE(refusing.uncertain());
    EXPECT_FALSE(refusing.pending());
}

TEST_F(CapCutRefreshTest, CapCutsMainPageFillsTheAreaTwiceUnjournaledAndIsRefilledAtMostFourTimes) {
    startRefresh();
    refresh().setMainPage(true);
    const platform::Rect fill{0, 25, 1512, 887};
    ASSERT_EQ(drive(refresh().prepare(valid, pause())), std::nullopt);
    ASSERT_EQ(drive(refresh().enterAdapted(fill, valid, pause())), std::nullopt);
    EXPECT_EQ(window().frame, fill);
    EXPECT_TRUE(refresh().filled());
    EXPECT_EQ(files(), Files{"01-prepared.json"});
    EXPECT_EQ(requests(), 0u);
    EXPECT_EQ(refreshFailureOf([&] { refresh().requireAdaptedWindow(); }), std::nullopt);

    for (int moved = 1; moved <= 5; ++moved) {
        run({{"command", "moveWindow"}, {"window", window_}, {"frame", {{"x", 40}, {"y", 40}, {"width", 900}, {"height", 600}}}});
        refresh().refill();
        EXPECT_EQ(window().frame == fill, moved <= 4) << moved;
    }
    EXPECT_EQ(refresh().refills(), 4);

    // Ordered out at stop: the frame stays where the owner left it.
    run({{"command", "setOrderedOut"}, {"window", window_}, {"orderedOut", true}});
    refresh().setOrderedOut([this] { return CapCutFullscreenRefresh::windowOrderedOut(window_); });
    ASSERT_EQ(drive(refresh().finishAfterDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(files().back(), "complete.json");
    EXPECT_EQ(recorded("complete.json")["fullscreen"], false);
}

TEST_F(CapCutRefreshTest, AFilledWindowGetsItsOriginalFrameBackProvenAtStop) {
    startRefresh();
    refresh().setMainPage(true);
    ASSERT_EQ(drive(refresh().prepare(valid, pause())), std::nullopt);
    ASSERT_EQ(drive(refresh().enterAdapted(platform::Rect{0, 25, 1512, 887}, valid, pause())), std::nullopt);
    ASSERT_EQ(drive(refresh().finishAfterDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(window().frame, kFrame);
    EXPECT_TRUE(refresh().frameRestored());
    EXPECT_EQ(files(),
              (Files{"01-prepared.json", "02-restore-frame-armed.json", "03-restore-frame-observed.json", "complete.json"}));
}

TEST_F(CapCutRefreshTest, AReleasedRefreshIsFinishedOnlyThroughItsObservation) {
    adaptFullScreenCapCut();
    refresh().setFinalRestorationObserved();
    EXPECT_EQ(drive(refresh().finishAfterDisplayRestore(valid, pause())), Case::held);
    EXPECT_EQ(files().size(), 5u);
    // In full screen on its own Space, as it was before the capture.
    EXPECT_EQ(refreshFailureOf([&] { refresh().completeObservedFinalRestoration(valid); }), std::nullopt);
    EXPECT_EQ(files().back(), "complete.json");
}

}  // namespace
}  // namespace vantoro::testing
