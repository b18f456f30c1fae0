#include <gtest/gtest.h>

#include "native/App/access/RemoteDisplayWake.h"
#include "platform/mac/PowerManagement.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/VantoroTest.h"

namespace vantoro::testing {
namespace {

using sim::FaultEffect;
using sim::FaultRule;
using sim::SimState;

class RemoteDisplayWakeTest : public VantoroTest {
protected:
    std::vector<sim::PowerAssertion> activity() const {
        std::vector<sim::PowerAssertion> found;
        for (const auto& assertion : simulatedMac().read().powerAssertions) {
            if (assertion.type == platform::PowerManagement::kUserIsActive) found.push_back(assertion);
        }
        return found;
    }
    double now = 100;
    int declarations = 0;
};

TEST_F(RemoteDisplayWakeTest, UnforcedPokesAreSpacedByThirtySecondsAndForcedOnesAlwaysDeclare) {
    RemoteDisplayWake wake(
        [&](uint32_t&) {
            ++declarations;
            return platform::PowerManagement::kSuccess;
        },
        [&] { return now; });
    struct Step {
        double at;
        bool force;
        bool declared;
    };
    const Step steps[] = {
        {100, false, true},                          // the first poke always declares
        {110, false, false},                         // ten seconds later: too soon
        {129.9, false, false}, {130, false, true},   // thirty seconds after the last declaration
        {131, true, true},                           // forced: every time
        {132, true, true},     {150, false, false},  // forced ones count for the spacing too
    };
    int expected = 0;
    for (const Step& step : steps) {
        now = step.at;
        EXPECT_EQ(wake.poke(step.force), step.declared) << "at " << step.at;
        expected += step.declared ? 1 : 0;
    }
    EXPECT_EQ(declarations, expected);
}

TEST_F(RemoteDisplayWakeTest, DeclarationsKeepOneAssertionAndAFailureStillWaitsItsTurn) {
    RemoteDisplayWake wake(
        [](uint32_t& assertion) {
            return platform::PowerManagement::declareUserActivity(RemoteDisplayWake::assertionName, assertion);
        },
        [&] { return now; });
    ASSERT_TRUE(wake.poke(false));
    ASSERT_TRUE(wake.poke(true));
    ASSERT_EQ(activity().size(), 1u) << "a declaration hands its assertion back";
    EXPECT_EQ(activity()[0].name, "Vantoro remote session");

    simulatedMac().transact([](SimState& state) {
        state.addFault(FaultRule{"powerDeclareUserActivity", 0, 1, FaultEffect::fail, nlohmann::json()});
    });
    now += 40;
    EXPECT_FALSE(wake.poke(false)) << "the power manager refused";
    now += 10;
    EXPECT_FALSE(wake.poke(false)) << "the refused declaration still counts for the spacing";
    now += 20;
    EXPECT_TRUE(wake.poke(false));
    EXPECT_EQ(activity().size(), 1u);
}

}  // namespace
}  // namespace vantoro::testing
