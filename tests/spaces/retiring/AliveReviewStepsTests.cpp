#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/retiring/NativeFullscreenAliveReviewSteps.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/spaces/HeldTeardownScenario.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Steps = NativeFullscreenAliveReviewSteps;
using Case = JournalError::Case;

// The review of a held teardown whose three stages were confirmed while
// Player is still alive and in front on its fullscreen Space, run in this
// process on the simulated Mac and the virtual clock.
class AliveReviewStepsTest : public HeldTeardownScenario {
protected:
    void SetUp() override {
        HeldTeardownScenario::SetUp();
        run_ = heldRun(Held::releaseConfirmed);
        everyPause([this] { sampled_ = true; });
    }

    void review(std::optional<std::string> returnPin, platform::CancellationToken cancellation = {}) {
        sampled_ = false;
        runTask(Steps::reviewConfirmedReleasedAliveSource(run_, journalPin(run_), sourcePin(), reviewerPin(),
                                                          std::move(returnPin), cancellation));
    }
    // The refusal of a review, which must leave no receipt behind.
    Case refusal(std::optional<std::string> returnPin = std::nullopt) {
        const Case refused = journalErrorOf([&] { review(std::move(returnPin)); });
        EXPECT_FALSE(std::filesystem::exists(receipt()));
        return refused;
    }
    std::filesystem::path receipt() const { return run_ / Teardown::kAliveReviewName; }
    // Whether the last review got as far as its first pause.
    bool sampled() const { return sampled_; }

    std::filesystem::path run_;

private:
    bool sampled_ = false;
};

TEST_F(AliveReviewStepsTest, TheAliveSourceInFrontIsReviewedOnceWithoutSelection) {
    EXPECT_TRUE(Teardown::requiresHold(run_));
    EXPECT_EQ(refusal(std::string(64, 'a')), Case::invalidProof) << "a return pin without a return journal";
    EXPECT_FALSE(sampled());

    review(std::nullopt);
    const std::string written = readAll(receipt());
    const auto json = nlohmann::json::parse(written);
    EXPECT_EQ(json.at("disposition"), "final-observed-no-selection");
    EXPECT_FALSE(json.contains("confirmedReturnSHA256"));
    ASSERT_EQ(json.at("reads").size(), 3u);
    EXPECT_NEAR(json.at("reads")[1].at("sampledAtUptime").get<double>() - json.at("reads")[0].at("sampledAtUptime").get<double>(),
                0.1, 0.01);
    EXPECT_EQ(json.at("reads")[2].at("foregroundPID"), s.player);
    EXPECT_FALSE(Teardown::requiresHold(run_));
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());

    EXPECT_EQ(journalErrorOf([this] { review(std::nullopt); }), Case::recoveryOnly);
    EXPECT_FALSE(sampled());
    EXPECT_EQ(readAll(receipt()), written);
}

TEST_F(AliveReviewStepsTest, AConfirmedReturnIsReviewedOnlyUnderItsPin) {
    writeNavigation(run_, FullscreenNavigationJournal::kReturnFile, {confirmedReturn()});
    const std::string pin = Teardown::digest(readAll(run_ / FullscreenNavigationJournal::kReturnFile));
    EXPECT_EQ(refusal(), Case::invalidProof) << "the return journal exists";
    EXPECT_FALSE(sampled());
    EXPECT_EQ(refusal(std::string(64, 'a')), Case::invalidProof);
    EXPECT_FALSE(sampled());

    review(pin);
    const auto json = nlohmann::json::parse(readAll(receipt()));
    EXPECT_EQ(json.at("disposition"), "final-observed-after-confirmed-source-return");
    EXPECT_EQ(json.at("confirmedReturnSHA256"), pin);
    EXPECT_FALSE(Teardown::requiresHold(run_));
}

TEST_F(AliveReviewStepsTest, AScreenThatDiffersFromTheRecordWritesNothing) {
    struct Row {
        const char* name;
        std::function<void(sim::SimState&)> change;
    };
    const std::vector<Row> rows = {
        {"the window one point off its frame",
         [this](sim::SimState& state) {
             for (auto& window : state.windows) {
                 if (window.number == s.window) window.frame.y = 1;
             }
         }},
        {"another app in front", [](sim::SimState& state) { state.activateApp(SimScenario::addApp(state, "Other")); }},
        {"another app in front at the second pause",
         [this](sim::SimState&) {
             atPause(2, [](sim::SimState& state) { state.activateApp(SimScenario::addApp(state, "Other")); });
         }},
        {"a second display online", [](sim::SimState& state) { state.addDisplay(sim::Display{}); }},
        {"display 1 in another mode",
         [](sim::SimState& state) {
             physical(state).mode = {1512, 982, 1512, 982, 5};
         }},
    };
    const auto original = simulatedMac().read();
    for (const auto& row : rows) {
        change([&](sim::SimState& state) { state = original; });
        change(row.change);
        EXPECT_THROW(review(std::nullopt), std::exception) << row.name;
        EXPECT_FALSE(std::filesystem::exists(receipt())) << row.name;
    }
    change([&](sim::SimState& state) { state = original; });
    review(std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(receipt()));
}

TEST_F(AliveReviewStepsTest, ARecordTooLargeForItsReadersIsNeverWritten) {
    change([](sim::SimState& state) {
        while (state.display(1)->spaces.size() < 128) state.addSpace(1, sim::SpaceType::ordinary);
    });
    EXPECT_EQ(refusal(), Case::bound);
    EXPECT_TRUE(sampled());
    EXPECT_TRUE(Teardown::requiresHold(run_)) << "the run may still be reviewed once the Spaces are fewer";
}

TEST_F(AliveReviewStepsTest, ACancelledPauseEndsWithTheCancellationAndNoReceipt) {
    platform::CancellationToken cancellation;
    atPause(1, [&](sim::SimState&) { cancellation.cancel(); });
    EXPECT_THROW(review(std::nullopt, cancellation), platform::CancellationError);
    EXPECT_FALSE(std::filesystem::exists(receipt()));
}

}  // namespace
