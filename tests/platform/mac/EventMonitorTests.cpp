#include <unistd.h>

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "platform/tasks/Clock.h"
#include "platform/mac/EventMonitors.h"
#include "platform/sim/Commands.h"
#include "platform/machine/SimError.h"
#include "tests/support/RunTask.h"
#include "tests/support/SimScenario.h"
#include "tests/support/VantoroTest.h"

using namespace vantoro;
using namespace vantoro::testing;
using platform::EventMonitors::addGlobal;
using platform::EventMonitors::addLocal;

namespace {

constexpr uint64_t kEveryType = ~uint64_t{0};

class EventMonitorTest : public VantoroTest {
protected:
    void TearDown() override {
        for (const auto token : tokens_) platform::EventMonitors::remove(token);
        VantoroTest::TearDown();
    }

    // Installs a monitor that records what it sees into `seen`.
    void watch(bool local, uint64_t mask, std::vector<platform::InputEvent>& seen) {
        const auto record = [&seen](const platform::InputEvent& event) { seen.push_back(event); };
        const auto token = local ? addLocal(mask, record) : addGlobal(mask, record);
        ASSERT_TRUE(token);
        tokens_.push_back(*token);
    }

    void post(int32_t type, int32_t pid) {
        simulatedMac().transact([&](sim::SimState& state) { return state.postInputEvent(type, pid); });
    }

    void pauseOnce() { runTask(platform::Clock::current().pause(std::chrono::milliseconds(100))); }

    std::vector<platform::EventMonitorToken> tokens_;
};

int32_t self() { return static_cast<int32_t>(::getpid()); }

TEST_F(EventMonitorTest, LocalMonitorsSeeThisProcessAndGlobalOnesTheOthersAtThePauseEnd) {
    std::vector<platform::InputEvent> local, global;
    watch(true, kEveryType, local);
    watch(false, kEveryType, global);
    const int32_t other = simulatedMac().transact([](sim::SimState& state) { return state.frontmostPid(); });
    ASSERT_NE(other, 0);

    post(1, self());
    post(10, other);
    post(22, self());
    EXPECT_TRUE(local.empty() && global.empty()) << "nothing is seen before a pause ends";

    pauseOnce();
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0].type, 1);
    EXPECT_EQ(local[1].type, 22);
    ASSERT_EQ(global.size(), 1u);
    EXPECT_EQ(global[0].type, 10);
    EXPECT_EQ(global[0].pid, other);

    pauseOnce();
    EXPECT_EQ(local.size() + global.size(), 3u) << "an event is seen once";
}

TEST_F(EventMonitorTest, AMonitorSeesOnlyItsMaskAndOnlyWhatCameAfterItsInstall) {
    post(1, self());
    std::vector<platform::InputEvent> seen;
    watch(true, uint64_t{1} << 3, seen);
    post(1, self());
    post(3, self());
    pauseOnce();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, 3);

    platform::EventMonitors::remove(tokens_.back());
    post(3, self());
    pauseOnce();
    EXPECT_EQ(seen.size(), 1u) << "a removed monitor sees nothing more";
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);
}

TEST_F(EventMonitorTest, InstallsAndDeliveryAreFaultable) {
    simulatedMac().transact([](sim::SimState& state) {
        SimScenario::addFault(state, "addGlobalMonitorForEvents", sim::FaultEffect::fail);
        // An event that arrives while the pause runs, addressed to this process
        // and stamped by its poster.
        SimScenario::addFault(state, "inputEventDelivery", sim::FaultEffect::mutate,
                              {{{"command", "postInputEvent"}, {"type", 25}, {"pid", self()}, {"userData", 0x56544D414331}}});
    });
    EXPECT_FALSE(addGlobal(kEveryType, [](const platform::InputEvent&) {}));
    EXPECT_EQ(platform::EventMonitors::installedCount(), 0u);

    std::vector<platform::InputEvent> seen;
    watch(true, kEveryType, seen);
    pauseOnce();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, 25);
    EXPECT_EQ(seen[0].userData, 0x56544D414331);
}

TEST_F(EventMonitorTest, TheMachineRefusesEventsThatNoMaskCanName) {
    sim::SimState state = simulatedMac().read();
    for (const int32_t type : {0, 64, -1}) {
        EXPECT_THROW(state.postInputEvent(type, self()), sim::SimError) << type;
    }
    EXPECT_THROW(state.postInputEvent(1, 0), sim::SimError);
    for (size_t index = 0; index < sim::kKeptInputEvents + 5; ++index) state.postInputEvent(2, self());
    EXPECT_EQ(state.inputEvents.size(), sim::kKeptInputEvents);
    EXPECT_EQ(state.inputEvents.back().sequence, sim::kKeptInputEvents + 5);
}

TEST_F(EventMonitorTest, AnEventWithoutAPidGoesToTheFrontmostApp) {
    const auto result = simulatedMac().transact([](sim::SimState& state) {
        return sim::Commands::run(state, {{"command", "postInputEvent"}, {"type", 1}});
    });
    const sim::SimState state = simulatedMac().read();
    ASSERT_EQ(state.inputEvents.size(), 1u);
    EXPECT_EQ(result, state.inputEvents[0].sequence);
    EXPECT_EQ(state.inputEvents[0].pid, state.frontmostPid());
}

}  // namespace
