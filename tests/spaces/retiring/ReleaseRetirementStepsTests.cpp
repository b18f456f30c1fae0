#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "native/SpacesRuntime/retiring/NativeFullscreenReleaseRetirementSteps.h"
#include "native/SpacesRuntime/retiring/TeardownReceiptSteps.h"
#include "native/SpacesRuntime/runs/RunHolds.h"
#include "native/SpacesRuntime/storage/JournalError.h"
#include "platform/tasks/CancellationToken.h"
#include "tests/spaces/HeldTeardownScenario.h"
#include "tests/spaces/KillPointRows.h"
#include "tests/support/RunTask.h"

using namespace vantoro;
using namespace vantoro::testing;

namespace {

namespace Release = NativeFullscreenReleaseRetirementSteps;
using Case = JournalError::Case;

// The release retirement of a held teardown whose source has ended, run in
// this process on the simulated Mac and the virtual clock.
class ReleaseRetirementStepsTest : public HeldTeardownScenario {
protected:
    void SetUp() override {
        HeldTeardownScenario::SetUp();
        run_ = heldRun(Held::releaseUnknown, effects());
    }
    virtual Effects effects() const { return Effects::none; }

    void retire(const std::string& journalPin, const std::string& sourcePin, const std::string& reviewerPin,
                platform::CancellationToken cancellation = {}) {
        runTask(Release::retireReleasedAbsentSource(run_, journalPin, sourcePin, reviewerPin, cancellation));
    }
    void retire() { retire(journalPin(run_), sourcePin(), reviewerPin()); }
    // The refusal of a retirement, which must leave no receipt behind.
    Case refusal(const std::function<void()>& attempt = {}) {
        const Case refused = journalErrorOf(attempt ? attempt : [this] { retire(); });
        EXPECT_FALSE(std::filesystem::exists(receipt()));
        return refused;
    }
    std::filesystem::path receipt() const { return run_ / Teardown::kReleaseRetirementName; }

    std::filesystem::path run_;
};

TEST_F(ReleaseRetirementStepsTest, TheEndedSourceRetiresTheReleaseOnceAndTheRunNoLongerHolds) {
    EXPECT_TRUE(Teardown::requiresHold(run_));
    EXPECT_EQ(refusal(), Case::invalidProof) << "the source app still runs";
    endSource();
    retire();

    struct stat status {};
    ASSERT_EQ(::stat(receipt().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string written = readAll(receipt());
    const auto json = nlohmann::json::parse(written);
    const auto reads = json.at("reads");
    ASSERT_EQ(reads.size(), 3u);
    for (size_t index = 1; index < reads.size(); ++index) {
        EXPECT_NEAR(reads[index].at("sampledAtUptime").get<double>() - reads[index - 1].at("sampledAtUptime").get<double>(), 0.1,
                    0.01);
        EXPECT_EQ(reads[index].at("currentSpace"), reads[0].at("currentSpace"));
    }
    EXPECT_EQ(reads[0].at("online"), nlohmann::json::array({1}));
    EXPECT_EQ(reads[0].at("censusCount"), 1) << "Notes' window";
    EXPECT_EQ(json.at("historicalReleaseOutcome"), "unknown");
    EXPECT_EQ(json.at("reviewerSourceSHA256"), reviewerPin());

    EXPECT_FALSE(Teardown::requiresHold(run_));
    EXPECT_NO_THROW(RunHolds::requireNoPendingTeardown());
    EXPECT_EQ(journalErrorOf([this] { retire(); }), Case::recoveryOnly);
    EXPECT_EQ(readAll(receipt()), written);
}

// The receipt was published whole before: a regression row. Killed at every
// call of its write, the run holds as before or is retired, and no other name
// is left beside the receipt.
TEST_F(ReleaseRetirementStepsTest, AKilledReceiptWriteLeavesTheRunHeldOrRetired) {
    endSource();
    retire();
    const std::string bytes = readAll(receipt());
    killAtEveryCall({
        "native-fullscreen-release-retirement.json",
        [&] { std::filesystem::remove(receipt()); },
        [&] { TeardownReceiptSteps::createReceipt(receipt(), bytes); },
        [&] { return run_; },
        [&] {
            const auto stored = Teardown::read(receipt());
            return (stored ? *stored : std::string("absent")) + " teardown:" + (Teardown::requiresHold(run_) ? "holds" : "free") +
                   runRecoveryHolds(run_);
        },
        {},
    });
}

TEST_F(ReleaseRetirementStepsTest, WrongPinsAreRefused) {
    endSource();
    std::string offByOne = journalPin(run_);
    offByOne[10] = offByOne[10] == '0' ? '1' : '0';
    std::string upper = reviewerPin();
    upper[0] = 'A';
    EXPECT_EQ(refusal([&] { retire(offByOne, sourcePin(), reviewerPin()); }), Case::invalidProof) << "the lock's pinned check";
    EXPECT_EQ(refusal([&] { retire(journalPin(run_), std::string(64, 'd'), reviewerPin()); }), Case::invalidProof);
    EXPECT_EQ(refusal([&] { retire(journalPin(run_), sourcePin(), upper); }), Case::invalidProof);
    EXPECT_EQ(refusal([&] { retire(journalPin(run_), sourcePin(), std::string(64, 'e')); }), Case::invalidProof);
}

class RecordedEffectRetirementTest : public ReleaseRetirementStepsTest {
protected:
    Effects effects() const override { return Effects::frameIntent; }
};

TEST_F(RecordedEffectRetirementTest, ARunThatRecordedAFrameChangeIsNotRetired) {
    endSource();
    EXPECT_EQ(refusal(), Case::invalidProof);
}

TEST_F(ReleaseRetirementStepsTest, AnyDisplayOrWindowOutOfPlaceRefusesTheObservation) {
    endSource();
    struct Row {
        const char* name;
        std::function<void(sim::SimState&)> change;
    };
    const std::vector<Row> rows = {
        {"a second display online", [](sim::SimState& state) { state.addDisplay(sim::Display{}); }},
        {"display 1 mirroring another",
         [](sim::SimState& state) {
             sim::Display other;
             other.mode = {1512, 982, 3024, 1964, 1};
             const uint32_t id = state.addDisplay(other);
             state.configureDisplays({{1, id, {}, {}}});
         }},
        {"display 1 in another mode",
         [](sim::SimState& state) {
             physical(state).mode = {1512, 982, 1512, 982, 5};
         }},
        {"display 1 one point lower", [](sim::SimState& state) { physical(state).bounds.y = 1; }},
        {"the source window listed for another app",
         [this](sim::SimState& state) {
             const int32_t other = SimScenario::addApp(state, "Other");
             const uint32_t number = SimScenario::addWindow(state, other, {s.desktop});
             for (auto& window : state.windows) {
                 if (window.number == number) window.number = s.window;
             }
         }},
        {"the current Space changed at the second pause",
         [this](sim::SimState& state) {
             const uint64_t other = state.addSpace(1, sim::SpaceType::ordinary);
             atPause(2, [other](sim::SimState& changed) { changed.setCurrentSpace(1, other); });
         }},
    };
    const auto original = simulatedMac().read();
    for (const auto& row : rows) {
        change([&](sim::SimState& state) { state = original; });
        change(row.change);
        EXPECT_EQ(refusal(), Case::invalidProof) << row.name;
    }
}

TEST_F(ReleaseRetirementStepsTest, ObservationsTooFarApartWriteNothingAndALaterRetirementSucceeds) {
    endSource();
    // The second observation's window list takes 5.5 s; the third is quick again.
    slowFromPause(1, "windowList", 5.5);
    slowFromPause(2, "windowList", 0);
    EXPECT_EQ(refusal(), Case::invalidProof);
    EXPECT_TRUE(Teardown::requiresHold(run_));

    retire();
    EXPECT_FALSE(Teardown::requiresHold(run_));
}

TEST_F(ReleaseRetirementStepsTest, ACancelledPauseEndsWithTheCancellationAndNoReceipt) {
    endSource();
    platform::CancellationToken cancellation;
    atPause(1, [&](sim::SimState&) { cancellation.cancel(); });
    EXPECT_THROW(retire(journalPin(run_), sourcePin(), reviewerPin(), cancellation), platform::CancellationError);
    EXPECT_FALSE(std::filesystem::exists(receipt()));
}

TEST_F(ReleaseRetirementStepsTest, OnlyAUuidRunDirectlyInTheRootIsRetired) {
    endSource();
    const auto link = root() / "0B0E2D4C-1B3A-4958-8766-5443A2B1C0D9";
    std::filesystem::create_directory_symlink(run_, link);
    const auto misnamed = root() / "not-a-run";
    std::filesystem::create_directory(misnamed, run_);
    for (const auto& directory : {link, misnamed, home() / run_.filename()}) {
        EXPECT_EQ(journalErrorOf([&] {
                      runTask(Release::retireReleasedAbsentSource(directory, journalPin(run_), sourcePin(), reviewerPin()));
                  }),
                  Case::unsafeStorage)
            << directory;
    }
    std::filesystem::remove(link);
    std::filesystem::remove(misnamed);
    EXPECT_FALSE(std::filesystem::exists(receipt()));
}

}  // namespace
