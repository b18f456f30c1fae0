#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/fullscreen/CaptureFullscreenCleanup.h"
#include "native/App/capture/stop/CaptureStopTexts.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"
#include "platform/tasks/Clock.h"
#include "tests/app/capture/FullscreenSourceCapture.h"
#include "tests/spaces/SpacesFixtures.h"
#include "tests/support/RunTask.h"

namespace vantoro::testing {
namespace {

using json = nlohmann::json;
using Teardown = NativeFullscreenTeardownJournal;
using Stage = Teardown::Stage;
using Outcome = Teardown::Ledger::Outcome;
using Nav = FullscreenNavigationJournal;
using Event = CaptureFullscreenCleanup::Event;

// The fullscreen source's capture, then its stop through the display teardown.
class CaptureFullscreenTeardownTest : public FullscreenSourceCapture {
protected:
    // A browser asking for the main display: no private display to adapt.
    inline static const json kMain = {{"width", 1280}, {"height", 720}, {"scale", 2}, {"virtual", false}};

    void SetUp() override {
        FullscreenSourceCapture::SetUp();
        originalMode = platform::DisplayServices::currentMode(1);
        capture().callbacks.cleanupNotice = [this](const std::string& text) { notices.push_back(text); };
    }

    std::optional<Teardown::Ledger> teardownLedger(const std::filesystem::path& directory) const {
        const auto bytes = Teardown::read(directory / Teardown::kFileName);
        if (!bytes) return std::nullopt;
        return Teardown::decode(*bytes);
    }
    std::vector<FullscreenNavigationRecord> returned(const std::filesystem::path& directory) {
        if (!std::filesystem::exists(directory / Nav::kReturnFile)) return {};
        return Nav(directory, Nav::kReturnFile).ledger().records;
    }
    // The trail's arguments (first, second) of its stage 11 rows.
    std::vector<std::pair<int64_t, int64_t>> events() {
        std::vector<std::pair<int64_t, int64_t>> found;
        for (const auto& row : capture().numericTrail().rows())
            if (row[4] == 11) found.emplace_back(row[6], row[7]);
        return found;
    }
    size_t count(Event event) {
        size_t n = 0;
        for (const auto& [arg0, arg1] : events()) n += arg1 == static_cast<int64_t>(event);
        return n;
    }
    // Viewer's window on a new desktop beside S, selected where S is shown,
    // with Viewer in front. Decided in one transaction: whether the physical
    // display or the private one holds S's Space while it mirrors is the
    // machine's own business, and the desktop must be shown where S is.
    void bringViewerDesktopToFront() {
        simulatedMac().transact([&](sim::SimState& state) {
            const auto holder = std::find_if(state.displays.begin(), state.displays.end(),
                                             [&](const sim::Display& display) { return display.space(s.space) != nullptr; });
            ASSERT_NE(holder, state.displays.end());
            const uint64_t desktop = state.addSpace(holder->id, sim::SpaceType::ordinary);
            const int32_t viewer = SimScenario::addApp(state, "Viewer");
            SimScenario::addWindow(state, viewer, {desktop});
            state.setCurrentSpace(state.displayOfSpace(desktop)->id, desktop);
            state.activateApp(viewer);
        });
    }
    bool displayOneAsItWas() const {
        return platform::DisplayServices::currentMode(1) == originalMode && platform::DisplayServices::mirrorsDisplay(1) == 0;
    }
    // From the moment the cleanup reaches its pre-journal observation, the
    // frontmost application answers `pid`; for `lasting` of the clock's time
    // after the stage was seen, when given.
    void answerFrontmostDuringObservation(int32_t pid, std::optional<std::chrono::milliseconds> lasting) {
        if (lasting) ending_.emplace(endFrontmostAnswerAfter(*lasting));
        // The first observation follows the navigation without a pause: the
        // answer is laid by the call that takes the host identity, which only
        // the navigation stage makes during a stop.
        const json command = {{"command", "addFault"},
                              {"operation", "frontmostApplication"},
                              {"count", 1000000},
                              {"effect", "return"},
                              {"value", {{"pid", pid}}}};
        addFaults(json::array({{{"operation", "osBuild"}, {"effect", "mutate"}, {"value", json::array({command})}}}));
    }
    // The observation's retries pause on the test's clock, so the stage is
    // looked for and the answer ends on that clock too, between the same
    // pauses every run.
    QCoro::Task<void> endFrontmostAnswerAfter(std::chrono::milliseconds lasting) {
        while (CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()) !=
               "fullscreen-prejournal-source-or-owner-observation") {
            auto looking = platform::Clock::current().pause(std::chrono::milliseconds(1));
            co_await std::move(looking);
        }
        auto pausing = platform::Clock::current().pause(lasting);
        co_await std::move(pausing);
        stageWhenAnswerEnded = CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage());
        simulatedMac().transact([](sim::SimState& state) {
            std::erase_if(state.faults, [](const sim::FaultRule& rule) { return rule.operation == "frontmostApplication"; });
        });
    }
    // An app whose process has ended since: answered in front, it can be
    // neither followed as the new owner (no process to prove) nor taken for
    // the source, so each observation finds the source no longer in front.
    int32_t endedViewer() {
        return simulatedMac().transact([](sim::SimState& state) {
            const int32_t viewer = SimScenario::addApp(state, "Viewer");
            state.endProcess(viewer);
            return viewer;
        });
    }

    std::optional<platform::DisplayMode> originalMode;
    std::vector<std::string> notices;
    std::string stageWhenAnswerEnded;

private:
    std::optional<QCoro::Task<void>> ending_;
};

TEST_F(CaptureFullscreenTeardownTest, TheStopTearsTheDisplayDownAndReturnsTheSourceToItsSpace) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto directory = run();
    expectHeldStop = false;
    ASSERT_EQ(stop(), "") << "at stage " << CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage());

    const auto ledger = teardownLedger(directory);
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->verified);
    EXPECT_FALSE(ledger->held);
    EXPECT_TRUE(ledger->hasEntries(
        {{Stage::normalize, Outcome::confirmed}, {Stage::split, Outcome::confirmed}, {Stage::release, Outcome::confirmed}}));
    EXPECT_EQ(ledger->minimumReader, Teardown::kFinalVerificationReader);
    const auto back = returned(directory);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].phase, FullscreenNavigationRecord::Phase::confirmed);
    EXPECT_EQ(VTNativeSpaceBridge::currentSpace(1), s.space);
    EXPECT_TRUE(displayOneAsItWas());
    EXPECT_EQ(simulatedMac().read().displays.size(), 1u);
    const auto owned = Ledger::decode(readAll(directory / DurableJournal::kFileName)).ownedDisplay;
    ASSERT_TRUE(owned);
    EXPECT_TRUE(owned->released);
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());

    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()), "fullscreen-durable-display-teardown");
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().original());
    EXPECT_FALSE(capture().fullscreenSourceForTesting().pendingReturn());
    EXPECT_FALSE(capture().ownedDisplayForTesting());
    const auto& last = capture().fullscreenSourceForTesting().lastCleanup();
    EXPECT_EQ(last.size(), 8u);
    EXPECT_EQ(last["ownerSelectedSpace"], s.space);
    EXPECT_EQ(last["sourceLivenessVerified"], true);
    EXPECT_EQ(last["displayOnlyOwnerNavigationCleanup"], false);
    EXPECT_EQ(last["originalSourceReturnRequested"], true);
    EXPECT_EQ(last["exactOriginalFrameVerified"], last["originalFullscreenFrameVerified"]);
    EXPECT_EQ(last["validFullscreenGeometry"], true);
    EXPECT_TRUE(notices.empty());
}

// The owner went to another desktop and another app is in front there: only
// the display is restored, and S stays where the owner left it.
TEST_F(CaptureFullscreenTeardownTest, AnotherAppInFrontOnAnotherSpaceMakesADisplayOnlyCleanup) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto directory = run();
    bringViewerDesktopToFront();
    expectHeldStop = false;
    ASSERT_EQ(stop(), "") << "at stage " << CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage());

    const auto ledger = teardownLedger(directory);
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->verified);
    EXPECT_FALSE(ledger->finalVerification) << "a display-only cleanup proves no source frame";
    EXPECT_NE(VTNativeSpaceBridge::currentSpace(1), s.space) << "S is not selected";
    EXPECT_TRUE(returned(directory).empty());
    EXPECT_TRUE(displayOneAsItWas());
    const auto& last = capture().fullscreenSourceForTesting().lastCleanup();
    EXPECT_EQ(last["displayOnlyOwnerNavigationCleanup"], true);
    EXPECT_EQ(last["originalSourceReturnRequested"], false);
    EXPECT_EQ(last["exactOriginalFrameVerified"], false);
    EXPECT_FALSE(capture().fullscreenSourceForTesting().pendingReturn());
}

// Another app answers in front for the first second of the observation:
// each failed observation is taken again after its pause, and once the
// source answers again the teardown runs.
TEST_F(CaptureFullscreenTeardownTest, AnotherAppAnsweringInFrontForASecondIsObservedAgainUntilTheSourceIsBack) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto directory = run();
    answerFrontmostDuringObservation(endedViewer(), std::chrono::milliseconds(1000));
    expectHeldStop = false;
    ASSERT_EQ(stop(), "") << "at stage " << CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage());
    EXPECT_EQ(stageWhenAnswerEnded, "fullscreen-prejournal-source-or-owner-observation")
        << "the observation was still being taken again when the source answered in front again";
    EXPECT_EQ(count(Event::observationRetried), 1u) << "a repeated event is noted once";
    EXPECT_EQ(count(Event::observationFailed), 0u);
    const auto ledger = teardownLedger(directory);
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->verified);
    EXPECT_TRUE(displayOneAsItWas());
}

// Another app answers in front for good: after the observation's five
// seconds the stop is held before its journal exists, and both a direct start
// and a browser session's fresh connection are refused.
TEST_F(CaptureFullscreenTeardownTest, AnotherAppAnsweringInFrontForGoodHoldsTheStopBeforeAnythingIsJournaled) {
    ASSERT_EQ(startError(kPrivateDisplayRequest), "") << "at stage " << capture().startEvidence().failureStage();
    const auto directory = run();
    const auto adapter = capture().virtualAdapter();
    answerFrontmostDuringObservation(endedViewer(), std::nullopt);
    const double began = platform::Clock::current().uptimeSeconds();
    const std::string changed = NativeFullscreenSourceFailure::sentence(NativeFullscreenSourceFailure::Case::changed);
    EXPECT_EQ(stop(), changed);
    EXPECT_GE(platform::Clock::current().uptimeSeconds() - began, CaptureFullscreenCleanup::kObservationWindowSeconds);
    std::vector<int64_t> failedWith;
    for (const auto& [arg0, arg1] : events())
        if (arg1 == static_cast<int64_t>(Event::observationFailed)) failedWith.push_back(arg0);
    EXPECT_EQ(failedWith, std::vector<int64_t>{7}) << "a source failure, no restore phase, the same generation";
    EXPECT_GT(count(Event::observationRetried), 0u);
    EXPECT_FALSE(std::filesystem::exists(directory / Teardown::kFileName));
    EXPECT_EQ(CaptureCleanupStages::name(capture().cleanupEvidenceForTesting().stage()),
              "fullscreen-prejournal-source-or-owner-observation");
    EXPECT_EQ(capture().virtualAdapter(), adapter);
    EXPECT_TRUE(capture().fullscreenSourceForTesting().original());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::string(CaptureStopTexts::noticeDisplayReview) + CaptureStopTexts::noticeDetails + changed);
    EXPECT_EQ(startError(kMain), CaptureStopTexts::startRefusedDisplayReview);
    try {
        capture().requireFreshConnectionReady(false);
        ADD_FAILURE() << "a fresh connection was admitted";
    } catch (const std::exception& refusal) {
        EXPECT_STREQ(refusal.what(), CaptureController::cleanupHeldText);
    }
}

}  // namespace
}  // namespace vantoro::testing
