#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/process/ProcessTable.h"
#include "platform/sim/DefaultMac.h"
#include "platform/machine/SimError.h"
#include "platform/sim/SimulatedMac.h"
#include "tests/support/SimTool.h"
#include "tests/support/VantoroTest.h"

using nlohmann::json;
using vantoro::platform::ProcessStatus;
using vantoro::platform::ProcessTable;
using namespace vantoro::sim;

namespace {

class FaultRuleTest : public vantoro::testing::VantoroTest {
protected:
    int32_t safariPid() {
        for (const auto& app : simulatedMac().read().apps) {
            if (app.bundleIdentifier == "com.apple.Safari") return app.pid;
        }
        return 0;
    }
};

TEST_F(FaultRuleTest, SkipThenCountThenTheNextRuleForTheSameOperation) {
    SimState state = defaultMac();
    state.addFault({"windowList", 2, 2, FaultEffect::fail, 7});
    state.addFault({"windowList", 0, 1, FaultEffect::returnValue, "late"});
    state.addFault({"moveWindow", 0, 1, FaultEffect::fail, nullptr});

    std::vector<std::string> seen;
    for (int call = 0; call < 6; ++call) {
        auto rule = state.takeFault("windowList");
        seen.push_back(!rule ? "pass" : rule->effect == FaultEffect::fail ? "fail " + rule->value.dump() : rule->value.get<std::string>());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"pass", "pass", "fail 7", "fail 7", "late", "pass"}));
    ASSERT_EQ(state.faults.size(), 1u) << "used-up rules are gone; other operations keep theirs";
    EXPECT_EQ(state.faults[0].operation, "moveWindow");
    EXPECT_FALSE(state.takeFault("closeWindow"));
}

TEST_F(FaultRuleTest, ProcessLookupFailsOrAnswersTheInjectedEntry) {
    const int32_t pid = safariPid();
    const auto mac = simulatedMac();
    const auto real = ProcessTable::current().info(pid);
    ASSERT_TRUE(real);

    mac.transact([](SimState& state) {
        state.addFault({"processInfo", 0, 1, FaultEffect::fail, nullptr});
        state.addFault({"processInfo", 0, 1, FaultEffect::returnValue, {{"status", "zombie"}, {"birth", 12}}});
        state.addFault({"processInfo", 0, 1, FaultEffect::returnValue, nullptr});
    });
    EXPECT_FALSE(ProcessTable::current().info(pid));
    const auto zombie = ProcessTable::current().info(pid);
    ASSERT_TRUE(zombie);
    EXPECT_EQ(zombie->status, ProcessStatus::zombie);
    EXPECT_EQ(zombie->birth, 12u);
    EXPECT_EQ(zombie->executablePath, real->executablePath);
    EXPECT_FALSE(ProcessTable::current().isAlive(pid)) << "the third rule: no entry";
    EXPECT_EQ(ProcessTable::current().info(pid), real) << "all rules used up";
    EXPECT_TRUE(mac.read().faults.empty());

    mac.transact([](SimState& state) { state.addFault({"processInfo", 0, 1, FaultEffect::returnValue, 5}); });
    EXPECT_THROW(ProcessTable::current().info(pid), SimError) << "an answer the table cannot give is the scenario's error";
}

TEST_F(FaultRuleTest, MutationLandsBetweenTwoReads) {
    const int32_t pid = safariPid();
    const auto mac = simulatedMac();
    // The second of two reads (as a caller that reads a process twice does) sees a new process behind the pid.
    mac.transact([&](SimState& state) {
        state.addFault({"processInfo", 1, 1, FaultEffect::mutate, json::array({{{"command", "rebirthProcess"}, {"pid", pid}}})});
    });
    const uint64_t first = ProcessTable::current().birth(pid);
    clock().advance(std::chrono::milliseconds(3));
    const uint64_t second = ProcessTable::current().birth(pid);
    EXPECT_NE(first, 0u);
    EXPECT_GT(second, first);
    EXPECT_EQ(mac.read().app(pid)->birth, second) << "the change is the machine's, not one answer's";

    // A mutation that the machine refuses reaches the caller and leaves the rule in place.
    mac.transact([](SimState& state) {
        state.addFault({"processInfo", 0, 1, FaultEffect::mutate, json::array({{{"command", "closeWindow"}, {"window", 1}}})});
    });
    EXPECT_THROW(ProcessTable::current().info(pid), SimError);
    EXPECT_EQ(mac.read().faults.size(), 1u);
}

TEST_F(FaultRuleTest, RuleAddedByAnotherProcessActsHere) {
    const int32_t pid = safariPid();
    const auto added = vantoro::testing::runSimTool({"add-fault", "processInfo", "fail", "--skip", "1", "--count", "2"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    std::vector<bool> answered;
    for (int call = 0; call < 4; ++call) answered.push_back(ProcessTable::current().info(pid).has_value());
    EXPECT_EQ(answered, (std::vector<bool>{true, false, false, true}));
}

}  // namespace
