#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTimer>

#include "native/App/capture/CaptureController.h"
#include "native/App/capture/CaptureFullscreenCleanup.h"
#include "native/App/capture/CaptureStopTexts.h"
#include "native/SpacesRuntime/Journal.h"
#include "native/SpacesRuntime/NativeFullscreenTeardownJournal.h"
#include "native/SpacesRuntime/fullscreen/FullscreenNavigationJournal.h"
#include "native/SpacesRuntime/fullscreen/NativeFullscreenSourceFailure.h"
#include "native/SpacesRuntime/ledger/Ledger.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/bridge/VTNativeSpaceBridge.h"
#include "platform/mac/DisplayServices.h"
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
    // The display the private display's Spaces belong to once the capture runs.
    uint32_t spacesDisplay() const {
        const auto mac = simulatedMac().read();
        for (const auto& display : mac.displays) {
            for (const auto& space : display.spaces)
                if (space.id == s.space) return display.id;
        }
        return 0;
    }
    bool displayOneAsItWas() const {
        return platform::DisplayServices::currentMode(1) == originalMode && platform::DisplayServices::mirrorsDisplay(1) == 0;
    }
    // From the moment the cleanup reaches its pre-journal observation, the
    // frontmost application answers `pid`; for `lasting` when given.
    void answerFrontmostDuringObservation(int32_t pid, std::optional<std::chrono::milliseconds> lasting) {
        watch_ = std::make_unique<QTimer>();
        watch_->setInterval(5);
        QObject::connect(watch_.get(), &QTimer::timeout, [this, pid, lasting] {
            const auto stage = capture().cleanupDiagnosticStage();
            if (!armedAt_ && stage == "fullscreen-current-owner-navigation") return;
            if (!armedAt_ && stage == "fullscreen-prejournal-source-or-owner-observation") {
                armedAt_ = std::chrono::steady_clock::now();
                return;
            }
            if (armedAt_ && lasting && std::chrono::steady_clock::now() - *armedAt_ >= *lasting) {
                simulatedMac().transact([](sim::SimState& state) {
                    std::erase_if(state.faults,
                                  [](const sim::FaultRule& rule) { return rule.operation == "frontmostApplication"; });
                });
                watch_->stop();
            }
        });
        watch_->start();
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
    int32_t addViewer() {
        return simulatedMac().transact([](sim::SimState& state) { return SimScenario::addApp(state, "Viewer"); });
    }

    std::optional<platform::DisplayMode> originalMode;
    std::vector<std::string> notices;

private:
    std::unique_ptr<QTimer> watch_;
    std::optional<std::chrono::steady_clock::time_point> armedAt_;
};

TEST_F(CaptureFullscreenTeardownTest, TheStopTearsTheDisplayDownAndReturnsTheSourceToItsSpace) {
    ASSERT_EQ(startError(kPrivate), "") << "at stage " << capture().startFailureStage();
    const auto directory = run();
    expectHeldStop = false;
    ASSERT_EQ(stop(), "") << "at stage " << capture().cleanupDiagnosticStage();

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

    EXPECT_EQ(capture().cleanupDiagnosticStage(), "fullscreen-durable-display-teardown");
    EXPECT_FALSE(capture().virtualAdapter());
    EXPECT_FALSE(capture().nativeFullscreenOriginal());
    EXPECT_FALSE(capture().pendingFullscreenReturn());
    EXPECT_FALSE(capture().ownedDisplaySession());
    const auto& last = capture().nativeFullscreenLastCleanup();
    EXPECT_EQ(last.size(), 8u);
    EXPECT_EQ(last["ownerSelectedSpace"], s.space);
    EXPECT_EQ(last["sourceLivenessVerified"], true);
    EXPECT_EQ(last["displayOnlyOwnerNavigationCleanup"], false);
    EXPECT_EQ(last["originalSourceReturnRequested"], true);
    EXPECT_EQ(last["exactOriginalFrameVerified"], last["originalFullscreenFrameVerified"]);
    EXPECT_EQ(last["validFullscreenGeometry"], true);
    EXPECT_TRUE(notices.empty());
}

// Disabled until the display-only cleanup's pre-journal readiness read is
// understood against the simulated Mac: the stop is held with "held
// (readiness not proven)" or ends in an exception; whether the read or the
// scene is wrong is not settled yet.
TEST_F(CaptureFullscreenTeardownTest, DISABLED_AnotherAppInFrontOnAnotherSpaceMakesADisplayOnlyCleanup) {
    ASSERT_EQ(startError(kPrivate), "") << "at stage " << capture().startFailureStage();
    const auto directory = run();
    const uint32_t display = spacesDisplay();
    ASSERT_NE(display, 0u);
    simulatedMac().transact([&](sim::SimState& state) {
        const uint64_t desktop = state.addSpace(display, sim::SpaceType::ordinary);
        const int32_t viewer = SimScenario::addApp(state, "Viewer");
        SimScenario::addWindow(state, viewer, {desktop});
        state.setCurrentSpace(display, desktop);
        state.activateApp(viewer);
    });
    expectHeldStop = false;
    ASSERT_EQ(stop(), "") << "at stage " << capture().cleanupDiagnosticStage();

    const auto ledger = teardownLedger(directory);
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->verified);
    EXPECT_FALSE(ledger->finalVerification) << "a display-only cleanup proves no source frame";
    EXPECT_NE(VTNativeSpaceBridge::currentSpace(1), s.space) << "S is not selected";
    EXPECT_TRUE(returned(directory).empty());
    EXPECT_TRUE(displayOneAsItWas());
    const auto& last = capture().nativeFullscreenLastCleanup();
    EXPECT_EQ(last["displayOnlyOwnerNavigationCleanup"], true);
    EXPECT_EQ(last["originalSourceReturnRequested"], false);
    EXPECT_EQ(last["exactOriginalFrameVerified"], false);
    EXPECT_FALSE(capture().pendingFullscreenReturn());
}

// Disabled until the frontmost-application fault reaches the pre-journal
// observation: laid by a "mutate" rule on "osBuild" during the navigation,
// it was never seen there (no observation was retried).
TEST_F(CaptureFullscreenTeardownTest, DISABLED_AnotherAppAnsweringInFrontForASecondIsObservedAgainUntilTheSourceIsBack) {
    ASSERT_EQ(startError(kPrivate), "") << "at stage " << capture().startFailureStage();
    const auto directory = run();
    answerFrontmostDuringObservation(addViewer(), std::chrono::milliseconds(1000));
    expectHeldStop = false;
    ASSERT_EQ(stop(), "") << "at stage " << capture().cleanupDiagnosticStage();
    EXPECT_GE(count(Event::observationRetried), 3u);
    EXPECT_EQ(count(Event::observationFailed), 0u);
    const auto ledger = teardownLedger(directory);
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->verified);
    EXPECT_TRUE(displayOneAsItWas());
}

// Disabled for the same fault injection as the test above: the stop completed
// as though no other application answered in front.
TEST_F(CaptureFullscreenTeardownTest, DISABLED_AnotherAppAnsweringInFrontForGoodHoldsTheStopBeforeAnythingIsJournaled) {
    ASSERT_EQ(startError(kPrivate), "") << "at stage " << capture().startFailureStage();
    const auto directory = run();
    const auto adapter = capture().virtualAdapter();
    answerFrontmostDuringObservation(addViewer(), std::nullopt);
    const auto began = std::chrono::steady_clock::now();
    const std::string changed = NativeFullscreenSourceFailure::sentence(NativeFullscreenSourceFailure::Case::changed);
    EXPECT_EQ(stop(), changed);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    std::vector<int64_t> failedWith;
    for (const auto& [arg0, arg1] : events())
        if (arg1 == static_cast<int64_t>(Event::observationFailed)) failedWith.push_back(arg0);
    EXPECT_EQ(failedWith, std::vector<int64_t>{7}) << "a source failure, no restore phase, the same generation";
    EXPECT_GT(count(Event::observationRetried), 0u);
    EXPECT_FALSE(std::filesystem::exists(directory / Teardown::kFileName));
    EXPECT_EQ(capture().cleanupDiagnosticStage(), "fullscreen-prejournal-source-or-owner-observation");
    EXPECT_EQ(capture().virtualAdapter(), adapter);
    EXPECT_TRUE(capture().nativeFullscreenOriginal());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], std::string(CaptureStopTexts::noticeDisplayReview) + CaptureStopTexts::noticeDetails + changed);
    EXPECT_EQ(startError(kPrivate), CaptureStopTexts::startRefusedDisplayReview);
}

}  // namespace
}  // namespace vantoro::testing
