#include <gtest/gtest.h>

#include "native/App/access/AccessIdleSleepGuard.h"
#include "platform/mac/PowerManagement.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/VantoroTest.h"

using vantoro::AccessIdleSleepGuard;
using namespace vantoro::platform;
using vantoro::sim::FaultEffect;
using vantoro::sim::FaultRule;
using vantoro::sim::SimState;

namespace {

class AccessIdleSleepGuardTest : public vantoro::testing::VantoroTest {
protected:
    size_t heldAssertions() const { return simulatedMac().read().powerAssertions.size(); }
    void addFault(const std::string& operation, FaultEffect effect, nlohmann::json value) {
        simulatedMac().transact([&](SimState& state) { state.addFault(FaultRule{operation, 0, 1, effect, value}); });
    }
};

TEST_F(AccessIdleSleepGuardTest, BeginIsIdempotentAndEndReleasesTheOneAssertion) {
    AccessIdleSleepGuard guard;
    guard.end();  // nothing held: no effect, no error
    guard.begin();
    guard.begin();
    ASSERT_EQ(heldAssertions(), 1u);
    const auto held = simulatedMac().read().powerAssertions.front();
    EXPECT_EQ(held.type, "PreventUserIdleSystemSleep");
    EXPECT_EQ(held.name, "Vantoro remote Access enabled");
    EXPECT_EQ(guard.assertion(), held.id);
    guard.end();
    EXPECT_EQ(heldAssertions(), 0u);
    EXPECT_FALSE(guard.assertion());
}

TEST_F(AccessIdleSleepGuardTest, FailedReleaseBlocksBeginUntilAReleaseSucceeds) {
    AccessIdleSleepGuard guard;
    guard.begin();
    addFault("powerAssertionRelease", FaultEffect::fail, -536870201);
    try {
        guard.end();
        FAIL() << "the release failure must be reported";
    } catch (const AccessIdleSleepGuard::Failure& failure) {
        EXPECT_EQ(failure.code, -536870201);
    }
    EXPECT_EQ(heldAssertions(), 1u);
    try {
        guard.begin();
        FAIL() << "no new hold while the old one could not be released";
    } catch (const AccessIdleSleepGuard::Failure& failure) {
        EXPECT_EQ(failure.code, -536870201);
    }
    guard.end();
    EXPECT_EQ(heldAssertions(), 0u);
    EXPECT_FALSE(guard.releaseFailure());
    guard.begin();
    EXPECT_EQ(heldAssertions(), 1u);
}

TEST_F(AccessIdleSleepGuardTest, CreateFailuresLeaveTheGuardIdle) {
    struct Case {
        FaultEffect effect;
        nlohmann::json value;
        int32_t code;
    };
    const Case cases[] = {
        {FaultEffect::returnValue, {{"status", 0}, {"id", 0}}, PowerManagement::kError},
        {FaultEffect::fail, -536870184, -536870184},
    };
    for (const auto& c : cases) {
        AccessIdleSleepGuard guard;
        addFault("powerAssertionCreate", c.effect, c.value);
        try {
            guard.begin();
            FAIL() << "create must fail";
        } catch (const AccessIdleSleepGuard::Failure& failure) {
            EXPECT_EQ(failure.code, c.code);
        }
        EXPECT_FALSE(guard.assertion());
        EXPECT_EQ(heldAssertions(), 0u);
    }
}

TEST_F(AccessIdleSleepGuardTest, DestroyingTheGuardReleasesItsHold) {
    {
        AccessIdleSleepGuard guard;
        guard.begin();
        EXPECT_EQ(heldAssertions(), 1u);
    }
    EXPECT_EQ(heldAssertions(), 0u);
}

}  // namespace
