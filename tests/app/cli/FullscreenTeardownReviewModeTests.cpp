#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/runs/RunHolds.h"
#include "tests/app/shell/ProgramRun.h"
#include "tests/spaces/HeldTeardownScenario.h"

namespace vantoro::testing {
namespace {

constexpr const char* kRetired =
    "Released display ownership retired after source absence review. Historical release remains unknown; no display or window "
    "effect was replayed.\n";
constexpr const char* kRetirementHeld = "Release retirement held; no display or window effect was replayed.\n";
constexpr const char* kObservedWithoutSelection =
    "Current fullscreen final state observed without selection. Historical held run remains unverified.\n";
constexpr const char* kCurrentStateReviewHeld = "Current-state review held; no display or window effect was replayed.\n";
constexpr const char* kReturnObserved =
    "Current fullscreen final state observed after an already-confirmed source return. Historical held run remains unverified; "
    "no selection was issued by this review.\n";

// The operator's settlements of a held display teardown run as the real
// program against the test's simulated Mac.
class FullscreenTeardownReviewModeTest : public HeldTeardownScenario {
protected:
    ProgramRun settle(const char* option, const std::filesystem::path& run, QStringList extra = {}) const {
        QStringList arguments{option, QString::fromStdString(run.filename().string()), QString::fromStdString(journalPin(run)),
                              QString::fromStdString(sourcePin()), QString::fromStdString(reviewerPin())};
        arguments += extra;
        return runProgram(arguments);
    }
    ProgramRun retire(const std::filesystem::path& run) const {
        return settle("--retire-released-fullscreen-source-absent", run);
    }
    ProgramRun reviewAlive(const std::filesystem::path& run) const {
        return settle("--review-confirmed-release-source-alive", run);
    }
};

TEST_F(FullscreenTeardownReviewModeTest, TheReleaseOfAnEndedSourceIsRetiredOnce) {
    const auto run = heldRun(Held::releaseUnknown);
    const auto receipt = run / Teardown::kReleaseRetirementName;

    const ProgramRun running = retire(run);
    EXPECT_EQ(running.exitCode, 1);
    EXPECT_EQ(running.err, kRetirementHeld) << "the source app still runs";
    EXPECT_FALSE(std::filesystem::exists(receipt));

    endSource();
    // The second observation's signal-0 sample takes 5.2 s, and so does the
    // third's: all three fit in 12 s, the first two not within 5 s.
    const auto slow = nlohmann::json::array({{{"command", "setLatency"}, {"operation", "signalZero"}, {"seconds", 5.2}}});
    change([&](sim::SimState& state) { SimScenario::addFault(state, "signalZero", sim::FaultEffect::mutate, slow, 1); });
    const ProgramRun late = retire(run);
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_EQ(late.err, kRetirementHeld);
    EXPECT_FALSE(std::filesystem::exists(receipt));

    change([](sim::SimState& state) { state.latency.clear(); });
    const ProgramRun retired = retire(run);
    ASSERT_EQ(retired.exitCode, 0) << retired.err;
    EXPECT_EQ(retired.out, kRetired);
    const std::string written = readAll(receipt);
    const auto reads = nlohmann::json::parse(written).at("reads");
    ASSERT_EQ(reads.size(), 3u);
    for (size_t index = 1; index < reads.size(); ++index) {
        const double gap =
            reads[index].at("sampledAtUptime").get<double>() - reads[index - 1].at("sampledAtUptime").get<double>();
        EXPECT_GE(gap, 0.1);
        EXPECT_LT(gap, 2.0);
    }
    EXPECT_FALSE(Teardown::requiresHold(run));
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());

    const ProgramRun again = retire(run);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err, kRetirementHeld);
    EXPECT_EQ(readAll(receipt), written);
}

TEST_F(FullscreenTeardownReviewModeTest, TheAliveSourceIsReviewedUnlessTheScreenOrTheReturnDiffers) {
    const auto run = heldRun(Held::releaseConfirmed);
    const auto receipt = run / Teardown::kAliveReviewName;
    const auto original = simulatedMac().read();

    change([&](sim::SimState& state) {
        for (auto& window : state.windows) {
            if (window.number == s.window) window.frame.x = 1;
        }
    });
    const ProgramRun offFrame = reviewAlive(run);
    EXPECT_EQ(offFrame.exitCode, 1);
    EXPECT_EQ(offFrame.err, kCurrentStateReviewHeld) << "the window one point off its frame";

    change([&](sim::SimState& state) {
        state = original;
        while (state.display(1)->spaces.size() < 128) state.addSpace(1, sim::SpaceType::ordinary);
    });
    const ProgramRun crowded = reviewAlive(run);
    EXPECT_EQ(crowded.exitCode, 1);
    EXPECT_EQ(crowded.err, kCurrentStateReviewHeld) << "128 Spaces make a record over 16,384 bytes";
    EXPECT_FALSE(std::filesystem::exists(receipt));

    change([&](sim::SimState& state) { state = original; });
    writeNavigation(run, FullscreenNavigationJournal::kReturnFile, {confirmedReturn()});
    const std::string returnPin = Teardown::digest(readAll(run / FullscreenNavigationJournal::kReturnFile));
    const ProgramRun unpinned = reviewAlive(run);
    EXPECT_EQ(unpinned.exitCode, 1);
    EXPECT_EQ(unpinned.err, kCurrentStateReviewHeld) << "a return journal the operator did not pin";
    EXPECT_FALSE(std::filesystem::exists(receipt));

    const ProgramRun returned = settle("--review-confirmed-return-source-alive", run, {QString::fromStdString(returnPin)});
    ASSERT_EQ(returned.exitCode, 0) << returned.err;
    EXPECT_EQ(returned.out, kReturnObserved);
    EXPECT_FALSE(Teardown::requiresHold(run));
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());
}

TEST_F(FullscreenTeardownReviewModeTest, TheAliveSourceWithoutAReturnIsReviewed) {
    const auto run = heldRun(Held::releaseConfirmed);
    const ProgramRun reviewed = reviewAlive(run);
    ASSERT_EQ(reviewed.exitCode, 0) << reviewed.err;
    EXPECT_EQ(reviewed.out, kObservedWithoutSelection);
    EXPECT_TRUE(std::filesystem::exists(run / Teardown::kAliveReviewName));
    EXPECT_FALSE(Teardown::requiresHold(run));
}

}  // namespace
}  // namespace vantoro::testing
