#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/App/pairing/MacError.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/adapter/NativeSpaceAdapter.h"
#include "native/SpacesRuntime/model/NativeSpaceFailure.h"
#include "native/SpacesRuntime/retirements/RunRetirementReceipts.h"
#include "native/SpacesRuntime/runs/NativeSpaceStorage.h"
#include "native/SpacesRuntime/session/NativeSpacesSession.h"
#include "platform/files/Directories.h"
#include "platform/mac/EventMonitors.h"
#include "tests/spaces/allocation/AllocationScenario.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;

// The capture controller over display 1 with one desktop and Editor's
// windows 10, 20, 30 and 40 on it, sticky windows qualified from the cache.
class CaptureNativeDesktopsTest : public VantoroTest {
protected:
    void SetUp() override {
        VantoroTest::SetUp();
        std::filesystem::create_directories(platform::Directories::applicationSupport());
        cacheStickyQualificationForThisHost();
        app = simulatedMac().transact([](sim::SimState& state) { return OneDesktopApp::build(state, {10, 20, 30, 40}); });
        for (const uint32_t number : app.windows) originals[number] = mac().window(number)->frame;
        capture = std::make_unique<CaptureController>();
    }
    void TearDown() override {
        capture.reset();
        VantoroTest::TearDown();
    }

    sim::SimState mac() const { return simulatedMac().read(); }
    void change(const std::function<void(sim::SimState&)>& apply) { simulatedMac().transact(apply); }
    std::vector<uint64_t> desktops() const { return SimScenario::spacesOf(mac(), 1); }
    std::set<uint64_t> spacesOf(uint32_t window) const { return mac().window(window)->spaces; }
    void arrange() {
        runTask(capture->arrangeNativeDesktops([] { return true; }, std::nullopt));
    }
    // The sentence an operation failed with, empty when it did not fail.
    static std::string failureOf(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }
    // The click the owner makes while the first window is being moved to
    // its new desktop, stamped with `userData`.
    void clickDuringTheFirstMove(int64_t userData) {
        const json click =
            json::array({{{"command", "postInputEvent"}, {"type", 1}, {"pid", app.editor}, {"userData", userData}}});
        change(
            [&](sim::SimState& state) { SimScenario::addFault(state, "bridgedMovePerform", sim::FaultEffect::mutate, click); });
    }
    // A run whose desktop creation on display 1 was pressed and never proven.
    static std::filesystem::path runWithUnknownCreate() {
        const auto run = NativeSpaceStorage::newRun();
        NativeSpaceAdapter adapter(NativeSpacePolicy::disabled, std::nullopt);
        DurableJournal journal(run, JournalOpening::createIfMissing, RunRetirementReceipts::check());
        journal.markUnknown(journal.prepare(Command::create(1), adapter.snapshot(), Authority{1, 1, true}));
        return run;
    }
    // Where each window is and how it lies.
    std::map<uint32_t, std::pair<std::set<uint64_t>, platform::Rect>> placement() const {
        std::map<uint32_t, std::pair<std::set<uint64_t>, platform::Rect>> placed;
        for (const uint32_t number : app.windows) placed[number] = {spacesOf(number), mac().window(number)->frame};
        return placed;
    }

    OneDesktopApp app;
    std::map<uint32_t, platform::Rect> originals;
    std::unique_ptr<CaptureController> capture;
};

TEST_F(CaptureNativeDesktopsTest, AnArrangementSpreadsTheWindowsTwoPerDesktopAndTheRestoreBringsEachBack) {
    arrange();

    const auto spaces = desktops();
    ASSERT_EQ(spaces.size(), 2u);
    std::map<uint64_t, std::vector<uint32_t>> onDesktop;
    for (const uint32_t number : app.windows) {
        ASSERT_EQ(spacesOf(number).size(), 1u) << number;
        onDesktop[*spacesOf(number).begin()].push_back(number);
    }
    ASSERT_EQ(onDesktop.size(), 2u);
    for (const auto& [space, numbers] : onDesktop) {
        ASSERT_EQ(numbers.size(), 2u) << space;
        // Tiled side by side: the two halves of the desktop, neither where it was.
        const auto left = mac().window(numbers[0])->frame, right = mac().window(numbers[1])->frame;
        EXPECT_TRUE(left.x + left.width <= right.x || right.x + right.width <= left.x) << space;
        for (const uint32_t number : numbers) EXPECT_NE(mac().window(number)->frame, originals[number]) << number;
    }
    EXPECT_EQ(capture->nativeSpacesStatus(), "Arranged 4 actionable windows. Fullscreen desktops were kept.");
    const auto evidence = capture->nativeDesktopProbeEvidence();
    EXPECT_EQ(evidence.at("run"), capture->nativeSpacesSession()->directory().filename().string());
    EXPECT_EQ(evidence.at("managedDisplay"), 1);
    EXPECT_EQ(evidence.at("mode"), true);
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u) << "the arrangement's own monitors are gone";

    runTask(capture->restoreNativeDesktops(true));
    for (const uint32_t number : app.windows) {
        EXPECT_EQ(spacesOf(number), std::set<uint64_t>{app.desktop}) << number;
        EXPECT_EQ(mac().window(number)->frame, originals[number]) << number;
    }
    EXPECT_EQ(desktops().size(), 2u) << "the new desktop is kept";
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::restoredText);
    const auto after = capture->nativeDesktopProbeEvidence();
    EXPECT_EQ(after.at("run"), "none");
    EXPECT_EQ(after.at("managedDisplay"), 0);
    EXPECT_EQ(after.at("awaitingReview"), false);
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(CaptureNativeDesktopsTest, WithoutASessionOrRecoverableRunTheRestoreTouchesNoDesktop) {
    for (const bool recoverHistorical : {false, true}) {
        const auto before = placement();
        const auto spaces = desktops();
        runTask(capture->restoreNativeDesktops(recoverHistorical));
        EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::restoredText) << recoverHistorical;
        EXPECT_EQ(placement(), before) << recoverHistorical;
        EXPECT_EQ(desktops(), spaces) << recoverHistorical;
        EXPECT_EQ(capture->nativeDesktopProbeEvidence().at("run"), "none");
        EXPECT_TRUE(NativeSpaceStorage::recoverableRuns().empty());
    }
}

TEST_F(CaptureNativeDesktopsTest, ALocalClickStopsTheArrangementAndASecondOneReplaysNothing) {
    clickDuringTheFirstMove(0);
    const std::string failure = failureOf([&] { arrange(); });
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementStoppedText);
    EXPECT_EQ(capture->startEvidence().lastLocalInputType(), 1);
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
    // The session and its journal stay for review.
    ASSERT_NE(capture->nativeSpacesSession(), nullptr);
    EXPECT_EQ(NativeSpaceStorage::recoverableRuns(), std::vector{capture->nativeSpacesSession()->directory()});

    const auto stopped = placement();
    const auto spaces = desktops();
    const std::string bytes = readAll(capture->nativeSpacesSession()->directory() / DurableJournal::kFileName);
    EXPECT_FALSE(failureOf([&] { arrange(); }).empty());
    EXPECT_EQ(placement(), stopped);
    EXPECT_EQ(desktops(), spaces);
    EXPECT_EQ(readAll(capture->nativeSpacesSession()->directory() / DurableJournal::kFileName), bytes);
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementStoppedText);
}

TEST_F(CaptureNativeDesktopsTest, TheApplicationsOwnMarkedClickChangesNothing) {
    clickDuringTheFirstMove(CaptureController::ownInputMarker);
    const uint64_t epoch = capture->windows().interactionRevision();
    arrange();
    EXPECT_EQ(capture->nativeSpacesStatus(), "Arranged 4 actionable windows. Fullscreen desktops were kept.");
    EXPECT_EQ(capture->windows().interactionRevision(), epoch);
    EXPECT_EQ(capture->startEvidence().lastLocalInputType(), 0);
    EXPECT_EQ(desktops().size(), 2u);
}

TEST_F(CaptureNativeDesktopsTest, TheRecoverableRunsAreRestoredInOrderUpToTheFirstFailure) {
    // Three runs, each holding the tiled frame of one window.
    std::map<std::filesystem::path, uint32_t> windowOf;
    const char* ids[] = {"A1111111-1111-4111-8111-111111111111", "B2222222-2222-4222-8222-222222222222",
                         "C3333333-3333-4333-8333-333333333333"};
    for (size_t index = 0; index < 3; ++index) {
        const uint32_t number = app.windows[index];
        const Rect applied{200.0 + 10 * index, 100, 600, 400};
        change([&](sim::SimState& state) { state.moveWindow(number, {applied.x, applied.y, applied.width, applied.height}); });
        Ledger ledger = ledgerOf({});
        ledger.frames = {appliedFrameIntent(ids[index], app.window(number), app.desktop, applied)};
        const auto run = NativeSpaceStorage::newRun();
        writeFile(run / DurableJournal::kFileName, ledger.encode());
        windowOf[run] = number;
    }
    const auto order = NativeSpaceStorage::recoverableRuns();
    ASSERT_EQ(order.size(), 3u);
    // The first restore's two frame writes (size and position) pass; the second's fail.
    change([](sim::SimState& state) { SimScenario::addFault(state, "axSetAttribute", sim::FaultEffect::fail, nullptr, 2); });
    const auto moved = placement();
    const std::string third = readAll(order[2] / DurableJournal::kFileName);

    EXPECT_THROW(runTask(capture->restoreNativeDesktops(true)), NativeSpaceFailure);
    EXPECT_EQ(mac().window(windowOf[order[0]])->frame, (platform::Rect{10, 30, 640, 480})) << "the first is restored";
    EXPECT_EQ(mac().window(windowOf[order[2]])->frame, moved.at(windowOf[order[2]]).second) << "the third is untouched";
    EXPECT_EQ(readAll(order[2] / DurableJournal::kFileName), third);
    EXPECT_EQ(NativeSpaceStorage::recoverableRuns(), (std::vector{order[1], order[2]}));
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementUnavailableText) << "the status is kept";
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(CaptureNativeDesktopsTest, TheModeSwitchesAndTheirSentences) {
    capture->setAutomaticNativeArrangementForTesting(true);
    EXPECT_EQ(capture->nativeDesktopProbeEvidence().at("automaticArrangement"), true);
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::automaticOnText);
    capture->setAutomaticNativeArrangementForTesting(false);
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementUnavailableText);

    capture->setNativeSpacesMode(false);
    EXPECT_EQ(failureOf([&] { capture->setAutomaticNativeArrangementForTesting(true); }),
              CaptureController::automaticNeedsModeText);
    EXPECT_EQ(capture->nativeDesktopProbeEvidence().at("automaticArrangement"), false);
    capture->setAutomaticNativeArrangementForTesting(false);
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementUnavailableText);
    // A completed local arrangement turns native desktop mode back on.
    arrange();
    EXPECT_TRUE(capture->nativeSpacesMode());
}

TEST_F(CaptureNativeDesktopsTest, WhileAnArrangementRunsEveryOtherDesktopOperationIsRefused) {
    // The arrangement waits in Mission Control's animation while the others are asked.
    auto running = capture->arrangeNativeDesktops([] { return true; }, std::nullopt);
    EXPECT_EQ(failureOf([&] { capture->setNativeSpacesMode(false); }), CaptureController::modeBusyText);
    EXPECT_EQ(failureOf([&] { capture->setAutomaticNativeArrangementForTesting(true); }), CaptureController::automaticBusyText);
    EXPECT_EQ(failureOf([&] { runTask(capture->restoreNativeDesktops(true)); }), CaptureController::restoreBusyText);
    EXPECT_EQ(failureOf([&] { runTask(capture->arrangeNativeDesktops([] { return true; }, std::nullopt)); }),
              CaptureController::arrangeBusyText);
    EXPECT_EQ(failureOf([&] { capture->previewNativeCreateReview([] { return true; }); }), NativeCreateReview::refusedText);
    runTask(std::move(running));
    EXPECT_TRUE(capture->nativeSpacesMode());
    EXPECT_EQ(capture->nativeDesktopProbeEvidence().at("automaticArrangement"), false);

    EXPECT_EQ(failureOf([&] { runTask(capture->arrangeNativeDesktops([] { return false; }, std::nullopt)); }),
              CaptureController::arrangeBusyText);
    EXPECT_EQ(failureOf([&] { capture->previewNativeCreateReview([] { return false; }); }), NativeCreateReview::refusedText);
}

TEST_F(CaptureNativeDesktopsTest, AFullStopEndsARunningArrangementAndThenRestoresItsDesktops) {
    // The arrangement waits in Mission Control's animation when the stop comes.
    auto running = capture->arrangeNativeDesktops([] { return true; }, std::nullopt);
    runTask(capture->stop(CaptureStopRequest::full(false), CaptureStopCoordinator::Origin::external));
    EXPECT_FALSE(capture->lastStopFailure()) << "the stop waited for the arrangement instead of holding";
    EXPECT_FALSE(failureOf([&] { runTask(std::move(running)); }).empty()) << "the arrangement was cancelled";
    for (const uint32_t number : app.windows) {
        EXPECT_EQ(spacesOf(number), std::set<uint64_t>{app.desktop}) << number;
        EXPECT_EQ(mac().window(number)->frame, originals[number]) << number;
    }
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(CaptureNativeDesktopsTest, TheAutomaticArrangementRunsOnlyForTheEpochItWasGiven) {
    const uint64_t epoch = capture->windows().interactionRevision();
    runTask(capture->distributeNativeSpacesForTesting(1, epoch + 1, [] { return true; }));
    runTask(capture->distributeNativeSpacesForTesting(1, epoch, [] { return false; }));
    EXPECT_EQ(capture->nativeSpacesSession(), nullptr);
    EXPECT_EQ(desktops().size(), 1u);
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementUnavailableText);

    runTask(capture->distributeNativeSpacesForTesting(1, epoch, [] { return true; }));
    EXPECT_EQ(desktops().size(), 2u);
    EXPECT_EQ(capture->nativeSpacesStatus(),
              "Arranged 4 actionable windows across real desktops, at most two per desktop. Fullscreen desktops were kept.");
    EXPECT_EQ(capture->nativeDesktopProbeEvidence().at("managedDisplay"), 1);
    EXPECT_EQ(failureOf([&] { runTask(capture->distributeNativeSpacesForTesting(2, epoch, [] { return true; })); }),
              CaptureController::startRoutingChangedText);
    EXPECT_EQ(capture->nativeDesktopProbeEvidence().at("managedDisplay"), 1);
}

TEST_F(CaptureNativeDesktopsTest, AnEndedCreationReviewEndsTheCurrentSessionToo) {
    arrange();
    ASSERT_EQ(capture->nativeDesktopProbeEvidence().at("managedDisplay"), 1);
    const auto run = runWithUnknownCreate();
    const auto preview = capture->previewNativeCreateReview([] { return true; });
    EXPECT_EQ(preview.directory, run);
    const auto arranged = placement();
    runTask(capture->acknowledgeNativeCreateReview(preview, [] { return true; }));
    EXPECT_EQ(capture->nativeSpacesStatus(), NativeCreateReview::endedText);
    const auto evidence = capture->nativeDesktopProbeEvidence();
    EXPECT_EQ(evidence.at("run"), "none");
    EXPECT_EQ(evidence.at("managedDisplay"), 0);
    EXPECT_EQ(placement(), arranged) << "nothing moves";
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(CaptureNativeDesktopsTest, AnArrangementsUnprovenCreationIsReviewedAndEndsItsSession) {
    // The overview's add button creates nothing: the arrangement's create is
    // left unknown and its run holds.
    change([](sim::SimState& state) { state.missionControl.addCreatesNothing = true; });
    const auto before = placement();
    EXPECT_THROW(arrange(), NativeSpaceFailure);
    const auto held = capture->nativeDesktopProbeEvidence();
    EXPECT_EQ(held.at("awaitingReview"), true);
    EXPECT_EQ(held.at("managedDisplay"), 1);
    const auto run = capture->nativeSpacesSession()->directory();
    // A restore keeps the held session and its display for the review.
    runTask(capture->restoreNativeDesktops(false));
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::restoreHeldText);
    EXPECT_EQ(capture->nativeDesktopProbeEvidence().at("managedDisplay"), 1);

    const auto valid = [] { return true; };
    const auto preview = capture->previewNativeCreateReview(valid);
    EXPECT_EQ(preview.directory, run);
    runTask(capture->acknowledgeNativeCreateReview(preview, valid));
    EXPECT_EQ(capture->nativeSpacesStatus(), NativeCreateReview::endedText);
    EXPECT_EQ(capture->nativeSpacesSession(), nullptr);
    const auto evidence = capture->nativeDesktopProbeEvidence();
    EXPECT_EQ(evidence.at("run"), "none");
    EXPECT_EQ(evidence.at("managedDisplay"), 0);
    EXPECT_EQ(evidence.at("awaitingReview"), false);
    const auto create = json::parse(readAll(run / DurableJournal::kFileName)).at("intents").at(0);
    EXPECT_EQ(create.at("phase"), "reviewedRelinquished");
    EXPECT_EQ(placement(), before) << "nothing moves";
    EXPECT_EQ(desktops().size(), 1u);
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
    EXPECT_EQ(failureOf([&] { capture->previewNativeCreateReview(valid); }), NativeCreateReview::notExactlyOneText)
        << "the ended attempt is not offered again";
}

TEST_F(CaptureNativeDesktopsTest, ACreationReviewNeedsExactlyOneEligibleRunAndAStillValidAction) {
    const auto only = [] { return true; };
    EXPECT_EQ(failureOf([&] { capture->previewNativeCreateReview(only); }), NativeCreateReview::notExactlyOneText);
    runWithUnknownCreate();
    // The action's test failing once the preview is made cancels it.
    int asked = 0;
    EXPECT_THROW(capture->previewNativeCreateReview([&] { return ++asked < 3; }), platform::CancellationError);
    runWithUnknownCreate();
    EXPECT_EQ(failureOf([&] { capture->previewNativeCreateReview(only); }), NativeCreateReview::notExactlyOneText);
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementUnavailableText);
}

TEST_F(CaptureNativeDesktopsTest, TheOwnersInputDuringTheAcknowledgementLeavesTheCreationPending) {
    const auto run = runWithUnknownCreate();
    const auto preview = capture->previewNativeCreateReview([] { return true; });
    const json click = json::array({{{"command", "postInputEvent"}, {"type", 1}, {"pid", app.editor}}});
    change([&](sim::SimState& state) { SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate, click); });
    const std::string bytes = readAll(run / DurableJournal::kFileName);

    EXPECT_THROW(runTask(capture->acknowledgeNativeCreateReview(preview, [] { return true; })), NativeSpaceFailure);
    EXPECT_EQ(readAll(run / DurableJournal::kFileName), bytes);
    EXPECT_EQ(capture->nativeSpacesStatus(), CaptureController::arrangementUnavailableText);
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(CaptureNativeDesktopsTest, TheCheckpointsInspectionHoldsTheMonitorsAndSeesTheOwnersInput) {
    EXPECT_THROW(capture->beginLocalDesktopInspectionMonitoring(), NativeSpaceFailure) << "outside the checkpoint mode";
    capture->setProcessArguments({"VantoroMac", "--probe-native-desktop-fit", "--desktop-qualified-checkpoint"});
    capture->beginLocalDesktopInspectionMonitoring();
    EXPECT_TRUE(capture->localDesktopInspectionForTesting());
    EXPECT_THROW(capture->beginLocalDesktopInspectionMonitoring(), NativeSpaceFailure) << "twice";
    EXPECT_EQ(capture->localDesktopInspectionInputEvidence().at("ownerIntervened"), false);

    // An arrangement meanwhile runs on the inspection's monitors and leaves them.
    arrange();
    EXPECT_EQ(platform::EventMonitors::installedCount(), 2u);
    // The census refuses monitors of another operation.
    capture->setProcessArguments({"VantoroMac", "--probe-native-desktop-fit", "--desktop-census-preview"});
    EXPECT_THROW(runTask(capture->discoverNativeDesktopCensus(NativeSpaceStorage::newRun())), NativeSpaceFailure);

    // Key presses posted by another process: the application's own, then the owner's.
    const QStringList keyDown{"post-input-event", "10", "--to", QString::number(app.editor)};
    ASSERT_EQ(runSimTool(keyDown + QStringList{"--user-data", QString::number(CaptureController::ownInputMarker)}).exitCode, 0);
    runTask(clock().pause(std::chrono::milliseconds(10)));
    EXPECT_EQ(capture->localDesktopInspectionInputEvidence().at("ownerIntervened"), false);
    ASSERT_EQ(runSimTool(keyDown).exitCode, 0);
    runTask(clock().pause(std::chrono::milliseconds(10)));
    const auto evidence = capture->localDesktopInspectionInputEvidence();
    EXPECT_EQ(evidence.at("ownerIntervened"), true);
    EXPECT_EQ(evidence.at("currentInputEpoch").get<uint64_t>(), evidence.at("initialInputEpoch").get<uint64_t>() + 1);

    // Once the owner acted, no restore has the owner's authority.
    const auto arranged = placement();
    EXPECT_THROW(runTask(capture->restoreNativeDesktops(false)), NativeSpaceFailure);
    EXPECT_EQ(placement(), arranged);

    capture->endLocalDesktopInspectionMonitoring();
    EXPECT_FALSE(capture->localDesktopInspectionForTesting());
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

}  // namespace
}  // namespace vantoro::testing
