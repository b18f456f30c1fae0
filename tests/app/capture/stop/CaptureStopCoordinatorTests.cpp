#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/App/capture/stop/CaptureCleanupStage.h"
#include "native/App/capture/stop/CaptureStopCoordinator.h"
#include "platform/tasks/TaskCompletion.h"
#include "tests/app/capture/MessageOf.h"

namespace vantoro {
namespace {

using Origin = CaptureStopCoordinator::Origin;

using testing::messageOf;

TEST(CaptureStopRequest, MergeIsFieldwiseAndKeepsTheSessionOnlyWithTheDisplay) {
    struct Case {
        CaptureStopRequest a, b, merged;
    };
    const std::vector<Case> cases{
        {{true, true, true}, {true, true, true}, {true, true, true}},
        {{true, true, true}, {true, false, true}, {true, false, true}},
        {{true, true, true}, {false, true, true}, {false, false, true}},
        {{true, true, false}, {true, true, true}, {true, true, false}},
        {{false, true, true}, {false, true, true}, {false, false, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.merged(c.b), c.merged);
        EXPECT_EQ(c.b.merged(c.a), c.merged);
    }
}

TEST(CaptureCleanupStage, TheTenNamesRoundTripAndNothingElseIsAStage) {
    std::vector<std::string> names;
    for (const auto stage : CaptureCleanupStages::all) {
        names.emplace_back(CaptureCleanupStages::name(stage));
        EXPECT_EQ(CaptureCleanupStages::named(names.back()), stage);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"idle", "stop-stream", "restore-owned-desktops", "fullscreen-owned-display-proof",
                                               "fullscreen-current-owner-navigation",
                                               "fullscreen-prejournal-source-or-owner-observation",
                                               "fullscreen-durable-display-teardown", "normal-display-restore",
                                               "capcut-leave-fullscreen", "capcut-restore-fullscreen"}));
    EXPECT_FALSE(CaptureCleanupStages::named("stopping"));
}

// A cleanup whose runs wait for the test to let them end, each failing or
// succeeding as scripted.
class ScriptedCleanup {
public:
    std::vector<CaptureStopRequest> served;
    std::vector<bool> failing;

    CaptureStopCoordinator::Cleanup action() {
        return [this](CaptureStopRequest request) { return run(request); };
    }
    // Lets the run in progress end.
    void finishRun() {
        ASSERT_FALSE(gates_.empty());
        gates_.back().complete();
    }

private:
    QCoro::Task<void> run(CaptureStopRequest request) {
        served.push_back(request);
        const size_t index = served.size() - 1;
        const platform::TaskCompletion gate;
        gates_.push_back(gate);
        co_await gate.wait();
        if (index < failing.size() && failing[index]) throw std::runtime_error("run " + std::to_string(index) + " held");
    }

    std::vector<platform::TaskCompletion> gates_;
};

class CaptureStopCoordinatorTest : public ::testing::Test {
protected:
    QCoro::Task<void> ask(CaptureStopRequest request, Origin origin = Origin::external) {
        return coordinator.request(request, origin, cleanup.action());
    }

    CaptureStopCoordinator coordinator;
    ScriptedCleanup cleanup;
};

TEST_F(CaptureStopCoordinatorTest, RequestsDuringAFlightMergeAndAWeakerOneRunsTheCleanupAgain) {
    auto first = ask({true, true, true});
    ASSERT_TRUE(coordinator.inFlight());
    EXPECT_EQ(coordinator.startToken(), 1u) << "a flight keeping display and session lets a start take a token";
    auto same = ask({true, true, true}, Origin::startTransition);
    auto weaker = ask({false, true, true});
    EXPECT_EQ(coordinator.desired(), (CaptureStopRequest{false, false, true}));
    EXPECT_FALSE(coordinator.startToken()) << "this flight tears the display down";
    EXPECT_EQ(cleanup.served.size(), 1u) << "one cleanup at a time";

    cleanup.finishRun();
    EXPECT_FALSE(first.isReady()) << "the weaker request is still to be served";
    ASSERT_EQ(cleanup.served.size(), 2u);
    EXPECT_EQ(cleanup.served[1], (CaptureStopRequest{false, false, true}));
    cleanup.finishRun();
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(same.isReady());
    EXPECT_TRUE(weaker.isReady());
    EXPECT_FALSE(coordinator.inFlight());
    EXPECT_FALSE(coordinator.failure());
    EXPECT_EQ(coordinator.externalStopRevision(), 2u) << "the start transition's stop does not count";
}

TEST_F(CaptureStopCoordinatorTest, AnEqualOrStrongerRequestDuringAFlightCausesNoRerun) {
    auto first = ask({false, false, false});
    auto stronger = ask({true, true, true});
    EXPECT_EQ(coordinator.desired(), (CaptureStopRequest{false, false, false}));
    cleanup.finishRun();
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(stronger.isReady());
    EXPECT_EQ(cleanup.served.size(), 1u);
}

TEST_F(CaptureStopCoordinatorTest, AFreshRequestIsServedUnchangedEvenWithTheSessionButNotTheDisplay) {
    auto only = ask({false, true, false});
    cleanup.finishRun();
    ASSERT_TRUE(only.isReady());
    EXPECT_EQ(cleanup.served, std::vector<CaptureStopRequest>{(CaptureStopRequest{false, true, false})});
}

TEST_F(CaptureStopCoordinatorTest, AFailureIsHeldNarrowsTheNextRequestAndEndsOnlyWithASuccess) {
    cleanup.failing = {true, false};
    auto failed = ask({false, false, true});
    cleanup.finishRun();
    ASSERT_TRUE(failed.isReady());
    ASSERT_TRUE(coordinator.failure());
    EXPECT_EQ(messageOf(coordinator.failure()), "run 0 held");
    EXPECT_EQ(coordinator.unresolved(), (CaptureStopRequest{false, false, true}));
    EXPECT_FALSE(coordinator.startToken());
    EXPECT_FALSE(coordinator.permitsStart(coordinator.externalStopRevision()));

    // Keeping everything still runs with what the held cleanup wanted.
    auto retry = ask({true, true, true}, Origin::followUp);
    EXPECT_EQ(coordinator.externalStopRevision(), 1u);
    ASSERT_EQ(cleanup.served.size(), 2u);
    EXPECT_EQ(cleanup.served[1], (CaptureStopRequest{false, false, true}));
    EXPECT_TRUE(coordinator.failure()) << "held while the retry runs";
    cleanup.finishRun();
    ASSERT_TRUE(retry.isReady());
    EXPECT_FALSE(coordinator.failure());
    EXPECT_FALSE(coordinator.unresolved());
    EXPECT_EQ(coordinator.startToken(), 1u);
}

TEST_F(CaptureStopCoordinatorTest, AFailedRerunKeepsTheWeakerWantedRequestAsUnresolved) {
    cleanup.failing = {false, true};
    auto first = ask({true, true, true});
    auto weaker = ask({false, false, true});
    cleanup.finishRun();
    cleanup.finishRun();
    ASSERT_TRUE(first.isReady());
    ASSERT_TRUE(weaker.isReady());
    EXPECT_EQ(messageOf(coordinator.failure()), "run 1 held");
    EXPECT_EQ(coordinator.unresolved(), (CaptureStopRequest{false, false, true}));
}

TEST_F(CaptureStopCoordinatorTest, OnlyAnExternalStopOutdatesAStartToken) {
    const auto token = coordinator.startToken();
    ASSERT_EQ(token, 0u);
    EXPECT_TRUE(coordinator.permitsStart(*token));
    auto transition = ask({false, false, true}, Origin::startTransition);
    EXPECT_FALSE(coordinator.permitsStart(*token)) << "not while the flight runs";
    cleanup.finishRun();
    ASSERT_TRUE(transition.isReady());
    EXPECT_TRUE(coordinator.permitsStart(*token));

    auto external = ask({false, false, false});
    cleanup.finishRun();
    ASSERT_TRUE(external.isReady());
    EXPECT_FALSE(coordinator.failure());
    EXPECT_FALSE(coordinator.permitsStart(*token)) << "a stop that succeeded still outdates the token";
    EXPECT_TRUE(coordinator.permitsStart(*coordinator.startToken()));
}

}  // namespace
}  // namespace vantoro
