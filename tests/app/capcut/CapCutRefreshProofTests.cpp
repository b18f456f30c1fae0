#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/SpacesRuntime/reviews/NativeDesktopVisitReviewInputGuard.h"
#include "platform/tasks/Clock.h"
#include "tests/app/capcut/CapCutMac.h"
#include "tests/app/capcut/ScriptedCapCutWindow.h"

namespace vantoro::testing {
namespace {

using Case = CapCutRefreshFailure::Case;

// The refresh over a scripted window, its journal phases kept in memory.
class CapCutRefreshProofTest : public VantoroTest {
protected:
    std::shared_ptr<ScriptedCapCutWindow> window = ScriptedCapCutWindow::make();
    std::vector<std::string> phases;
    std::unique_ptr<CapCutFullscreenRefresh> refresh;

    void create() {
        refresh = std::make_unique<CapCutFullscreenRefresh>(
            ScriptedCapCutWindow::target(window),
            [this](const std::string& phase, std::optional<bool>) { phases.push_back(phase); });
    }
    static bool valid() { return true; }
    CapCutFullscreenRefresh::Pause pause() {
        return [this]() -> QCoro::Task<void> { co_await clock().pause(std::chrono::milliseconds(100)); };
    }
    template <typename Task>
    std::optional<Case> drive(Task task) {
        return refreshFailureOf([&] { runTask(std::move(task)); });
    }
    // A windowed CapCut's refresh put into full screen on the adapted display.
    void enterAdapted() {
        create();
        ASSERT_EQ(drive(refresh->prepare(valid, pause())), std::nullopt);
        ASSERT_EQ(drive(refresh->enterAdapted(std::nullopt, valid, pause())), std::nullopt);
        ASSERT_TRUE(refresh->entered());
    }
};

TEST_F(CapCutRefreshProofTest, AnEmptyReadRestartsTheStreakOfMatchingReads) {
    window->state.fullscreen = true;
    create();
    const CapCutWindowState windowed{false, window->state.frame};
    // The settled read before the exit; then a reference read, five matching
    // reads, an unreadable one, and the window as it stands (windowed).
    window->script.push_back(window->state);
    for (int read = 0; read < 6; ++read) window->script.push_back(windowed);
    window->script.push_back(std::nullopt);

    ASSERT_EQ(drive(refresh->prepare(valid, pause())), std::nullopt);
    EXPECT_EQ(phases, (std::vector<std::string>{"prepared", "exit-armed", "exit-observed"}));
    // After the empty read the streak starts at 1 again and needs five
    // more matching reads before the sixth in a row proves the exit:
    // 1 settled read + 1 reference + 5 + 1 empty + 1 + 4 + 1.
    EXPECT_EQ(window->reads, 14);
    EXPECT_EQ(window->requests, 1);
}

TEST_F(CapCutRefreshProofTest, AWindowUnreadableElevenTimesAtStopWasTakenByItsOwner) {
    enterAdapted();
    phases.clear();
    for (int read = 0; read < 11; ++read) window->script.push_back(std::nullopt);
    ASSERT_EQ(drive(refresh->leaveBeforeDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(phases, std::vector<std::string>{"owner-windowed"});
    EXPECT_TRUE(refresh->ownerChanged());
    ASSERT_EQ(drive(refresh->finishAfterDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(phases, (std::vector<std::string>{"owner-windowed", "complete"}));

    // Ten unreadable reads are not enough.
    window = ScriptedCapCutWindow::make();
    enterAdapted();
    phases.clear();
    for (int read = 0; read < 10; ++read) window->script.push_back(std::nullopt);
    ASSERT_EQ(drive(refresh->leaveBeforeDisplayRestore(valid, pause())), std::nullopt);
    EXPECT_EQ(phases, (std::vector<std::string>{"leave-armed", "leave-observed"}));
}

// The admission of a cleanup held only because of the refresh.
class CapCutAdmissionTest : public CapCutRefreshProofTest {
protected:
    void SetUp() override {
        CapCutRefreshProofTest::SetUp();
        simulatedMac().transact([](sim::SimState& state) { state.permissions.accessibility = true; });
        capture = std::make_unique<CaptureController>();
    }
    void TearDown() override {
        capture.reset();
        CapCutRefreshProofTest::TearDown();
    }
    void holdCleanupWith(Case failure) {
        auto stopping = capture->stopCoordinator().request(CaptureStopRequest{}, CaptureStopCoordinator::Origin::external,
                                                           [failure](CaptureStopRequest) -> QCoro::Task<void> {
                                                               throw CapCutRefreshFailure(failure);
                                                               co_return;
                                                           });
        runTask(std::move(stopping));
    }
    // The capture's refresh as its start keeps it; a restricted one with
    // the exit the start made now under `epoch`.
    void keepRefresh(std::unique_ptr<CapCutFullscreenRefresh> kept, bool recoveryRestricted, uint64_t epoch = 0) {
        std::optional<CapCutPreDisplayExit> exit;
        if (recoveryRestricted) exit = CapCutPreDisplayExit::madeAt(epoch, platform::Clock::current().uptimeSeconds());
        capture->capCutForTesting().begin(std::move(kept), recoveryRestricted, std::move(exit));
    }
    std::optional<uint64_t> exitEpoch() {
        const auto& exit = capture->capCutForTesting().preDisplayExit();
        return exit ? std::optional(exit->epoch) : std::nullopt;
    }
    // The owner's input monitors, installed for an operation as a local arrangement installs them.
    LocalInputWatch::Claim watchOwnerInput() {
        return capture->inputWatchForTesting().claim(NativeDesktopVisitReview::InputGuard::kLocalInputMask,
                                                     [](const platform::InputEvent&) {});
    }
    std::unique_ptr<CaptureController> capture;
};

TEST_F(CapCutAdmissionTest, TheExitRecordExpiresAfter120SecondsEvenWithoutARefresh) {
    auto watch = watchOwnerInput();
    ASSERT_TRUE(watch.holds());
    keepRefresh(nullptr, true, 7);
    ASSERT_EQ(exitEpoch(), 7u);
    clock().advance(std::chrono::seconds(119));
    capture->expireOverdueCapCutExit();
    EXPECT_FALSE(capture->releasedCapCutCleanupReconcilable());
    EXPECT_EQ(exitEpoch(), 7u);
    clock().advance(std::chrono::seconds(1));
    EXPECT_FALSE(capture->releasedCapCutCleanupReconcilable());
    EXPECT_EQ(exitEpoch(), 7u) << "the question alone forgets nothing";
    capture->expireOverdueCapCutExit();
    EXPECT_EQ(exitEpoch(), std::nullopt);
    EXPECT_FALSE(capture->capCutForTesting().preDisplayExit()) << "its deadline goes with it";
    // The stop's input watch ended with it.
    EXPECT_TRUE(watchOwnerInput().holds());
}

TEST_F(CapCutAdmissionTest, AnEnteredRefreshWithNothingPendingMaySettleAndAFinishedFilledOneMayNot) {
    enterAdapted();
    keepRefresh(std::move(refresh), false);
    EXPECT_TRUE(capture->releasedCapCutCleanupReconcilable());

    window = ScriptedCapCutWindow::make();
    create();
    refresh->setMainPage(true);
    refresh->setOrderedOut([] { return true; });
    ASSERT_EQ(drive(refresh->prepare(valid, pause())), std::nullopt);
    ASSERT_EQ(drive(refresh->enterAdapted(platform::Rect{0, 25, 1512, 887}, valid, pause())), std::nullopt);
    ASSERT_EQ(drive(refresh->finishAfterDisplayRestore(valid, pause())), std::nullopt);
    ASSERT_TRUE(refresh->filled() && refresh->finished());
    keepRefresh(std::move(refresh), false);
    EXPECT_FALSE(capture->releasedCapCutCleanupReconcilable());
}

TEST_F(CapCutAdmissionTest, ARefreshMayNotSettleWhileAFullscreenReturnIsStillToFinish) {
    enterAdapted();
    keepRefresh(std::move(refresh), false);
    ASSERT_TRUE(capture->releasedCapCutCleanupReconcilable());
    capture->fullscreenSourceForTesting().keepReturn(PendingFullscreenReturn{nullptr, {}, 1, {}});
    EXPECT_FALSE(capture->releasedCapCutCleanupReconcilable());
    capture->fullscreenSourceForTesting().keepReturn(std::nullopt);
    EXPECT_TRUE(capture->releasedCapCutCleanupReconcilable());
}

// The canvas monitor's refill of CapCut's main page through the capture's refresh.
using CapCutMainPageTest = CapCutAdmissionTest;

TEST_F(CapCutMainPageTest, TheMainWindowGoesBackOnlyWhenMoreThanThreePointsOffAndAtMostFourTimes) {
    EXPECT_NO_THROW(capture->refillCapCutMainPage());

    create();
    refresh->setMainPage(true);
    const platform::Rect fill{0, 25, 1512, 887};
    ASSERT_EQ(drive(refresh->prepare(valid, pause())), std::nullopt);
    ASSERT_EQ(drive(refresh->enterAdapted(fill, valid, pause())), std::nullopt);
    ASSERT_TRUE(refresh->filled());
    const CapCutFullscreenRefresh& kept = *refresh;
    keepRefresh(std::move(refresh), false);

    const platform::Rect nudged{2, 25, 1512, 887};
    window->state.frame = nudged;
    capture->refillCapCutMainPage();
    EXPECT_EQ(window->state.frame, nudged);
    EXPECT_EQ(kept.refills(), 0);
    // A window in full screen is not the main page to refill.
    const platform::Rect pulledOff{10, 25, 1512, 887};
    window->state = {true, pulledOff};
    capture->refillCapCutMainPage();
    EXPECT_EQ(window->state.frame, pulledOff);
    EXPECT_EQ(kept.refills(), 0);
    window->state.fullscreen = false;

    for (int pulled = 1; pulled <= 5; ++pulled) {
        window->state.frame = pulledOff;
        capture->refillCapCutMainPage();
        EXPECT_EQ(window->state.frame == fill, pulled <= 4) << pulled;
    }
    EXPECT_EQ(kept.refills(), 4);
}

TEST_F(CapCutAdmissionTest, AnUnprovenExitBeforeTheDisplayChangeIsAdmittedOnlyWhileTheRefreshHoldsTheCleanup) {
    window->state.fullscreen = true;
    // CapCut ignores the exit: the request changes nothing.
    auto target = ScriptedCapCutWindow::target(window);
    target.setFullscreen = [](bool) { return true; };
    refresh = std::make_unique<CapCutFullscreenRefresh>(std::move(target), [](const std::string&, std::optional<bool>) {});
    ASSERT_EQ(drive(refresh->prepare(valid, pause())), Case::held);
    ASSERT_TRUE(refresh->canObservePreDisplayExit());
    auto watch = watchOwnerInput();
    ASSERT_TRUE(watch.holds());
    keepRefresh(std::move(refresh), true, 3);

    EXPECT_FALSE(capture->releasedCapCutCleanupReconcilable());  // no held cleanup yet
    holdCleanupWith(Case::changed);
    EXPECT_FALSE(capture->releasedCapCutCleanupReconcilable());
    holdCleanupWith(Case::held);
    EXPECT_TRUE(capture->releasedCapCutCleanupReconcilable());
    watch.end();
    EXPECT_FALSE(capture->releasedCapCutCleanupReconcilable());
}

}  // namespace
}  // namespace vantoro::testing
